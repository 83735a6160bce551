#pragma once

// Colours and fonts shared by every window.
//
// Colours are given the way the window designs state them: a 24-bit value laid
// out as $00BBGGRR (blue in the high byte, red in the low byte), so 51199
// ($0000C7FF) is RGB 255, 199, 0. Look::color() turns such a value into a
// QColor. Every colour a window or panel names is a constant here, used by
// name wherever it appears (a window adds one here rather than a literal); only
// a look-only widget's own defaults (before a window sets its colours) stay in
// that widget.
//
// Besides colours and fonts this is the one home of the builders for pieces
// several windows show alike: the flat buttons' style, the text fields' style,
// the product logo and the blinking wait label. (update/updatelook.h builds the
// version panels only the about and new-version windows show; FramedWindow the
// frame of the directory and portal windows.)
//
// Fonts are asked for by the family names of the designs ("Comic Sans MS",
// "Lucida Console", "Lucida Sans", "MS Sans Serif") with a height in pixels.
// Where a family is not installed, font substitutions pick a free look-alike
// (Comic Neue, DejaVu Sans Mono, DejaVu Sans); the substitutions are installed
// by the first call of Look::font() or by Look::installFontSubstitutes().
// Everything here is for the user-interface thread.

#include <QColor>
#include <QFont>
#include <QList>

class ArtLabel;
class BlinkLabel;
class FlatButton;
class QLineEdit;
class QWidget;

namespace Look {

// A colour value in $00BBGGRR layout as a QColor.
QColor color(quint32 bgr);
// Several at once, in the given order (gradient stops).
QList<QColor> colors(std::initializer_list<quint32> bgr);

// Colour values the windows share ($00BBGGRR).
constexpr quint32 kWindowColor = 51199;     // frame border, titles: RGB 255, 199, 0
constexpr quint32 kGradientLight = 4390840; // header gradient top: RGB 184, 255, 66
constexpr quint32 kGradientMiddle = 62617;  // RGB 153, 244, 0
constexpr quint32 kGradientDark = 56714;    // header gradient bottom, header panel ground: RGB 138, 221, 0
constexpr quint32 kGlyphColor = 11791868;   // glyph characters: RGB 252, 237, 179
constexpr quint32 kGlowColor = 54527;       // glyph glow: RGB 255, 212, 0
constexpr quint32 kGreen = 57228;           // RGB 140, 223, 0
constexpr quint32 kPaleYellow = 11922940;   // RGB 252, 237, 181
constexpr quint32 kCream = 13235453;        // RGB 253, 244, 201
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kOutlineBrown = 0x003246; // outline of the outlined titles and logos: RGB 70, 50, 0
constexpr quint32 kPlayerFrame = 48370;     // the player's picture frame: RGB 242, 188, 0
constexpr quint32 kCaptionOrange = 550654;  // the directories' selection captions: RGB 254, 102, 8
constexpr quint32 kOliveText = 0x00465A;    // Comic Sans text lines, taglines, copyright: RGB 90, 70, 0
constexpr quint32 kDarkGreen = 0x006E28;    // version values, the icon's letter: RGB 40, 110, 0
constexpr quint32 kBarText = 0x002D3C;      // the download bar's text: RGB 60, 45, 0
constexpr quint32 kStatusGround = 0x082018; // the main window's status line ground: RGB 24, 32, 8
constexpr quint32 kWaitShadow = 0x808080;   // the wait labels' 1-pixel shadow: RGB 128, 128, 128
// The windows' titles' shadow, translucent: RGB 20, 60, 0 at alpha 170.
constexpr QColor kTitleShadow(20, 60, 0, 170);

// The header gradient's stops from top to bottom: light, light, middle, dark.
QList<QColor> headerGradient();
// The header's three greens once each, light to dark: the stops of the
// installer download bar's fill.
QList<QColor> headerGreens();

enum class Face {
    ComicSans,     // "Comic Sans MS", falls back to Comic Neue
    LucidaConsole, // "Lucida Console", falls back to DejaVu Sans Mono
    LucidaSans,    // "Lucida Sans", falls back to DejaVu Sans
    MsSansSerif,   // "MS Sans Serif", falls back to DejaVu Sans
};

// The font of a design: family, height in pixels, weight.
QFont font(Face face, int pixelHeight, bool bold = false);

// Registers the substitutions of the families above. Idempotent.
void installFontSubstitutes();

// The flat buttons' look: bold "Lucida Console" of the given height in the
// window colour on white, framed in the window colour, green when focused,
// cream while pressed.
void styleFlatButton(FlatButton *button, int pixelHeight);

// The text fields' look (the search box, the directories' filter): bold
// "Lucida Console" 13 pixels in green on white, framed in the window colour.
void styleTextField(QLineEdit *edit);

// Where a logo stands, which sets its shadow.
enum class LogoShadow {
    Green, // on the welcome page and in the about window: 4 pixels of the header's dark green
    Pale,  // on the advert covers: 3 pixels of pale yellow
};

// The product logo picture "ZIRKO!" (object name "img_logo"): bold Comic Sans
// of the given height in the window colour, outlined in brown, centred.
ArtLabel *makeLogo(QWidget *parent, int pixelHeight, LogoShadow shadow);

// The blinking label of a content cover: "Lucida Console" 27 pixels on cream
// with a 1-pixel shadow, text centred both ways, its colour flipping every
// 300 ms between green and pale yellow.
BlinkLabel *makeWaitLabel(const QString &name, const QString &text, QWidget *parent);

} // namespace Look
