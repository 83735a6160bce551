#pragma once

// The frame that every window of the program draws for itself.
//
// BorderlessWindow is a QDialog without window-system decoration: a 2-pixel
// border in the window colour (51199) around a client area of a fixed size,
// and a header strip across the top of the client area (WindowHeader). A
// window shown modally uses exec(); the main window is the same class shown
// with show() (Kind::Main). Escape does what a click on the exit glyph does
// in windows that ask for it (setEscapeCloses), and only while that glyph is
// enabled; elsewhere it does nothing.
//
// Children are placed at fixed pixel positions inside client(), whose (0, 0)
// is the top left corner inside the border; the header occupies the top band
// of client() (30 pixels high for Kind::Main, 32 otherwise).
//
// Dragging: a press of any mouse button on a drag control starts a drag, and
// the window then follows the pointer, keeping the grip point under it, until
// that button is released. The header ground and the title are drag controls
// from construction (for Kind::Main only the ground left of the glyph box);
// addDragControl() adds more. Glyphs and the glyph box never start a drag.
// Each window has its own drag state. On Wayland, where a client cannot place
// its windows, the press hands the move to the compositor
// (QWindow::startSystemMove), which then also gets the release; the window's
// own drag ends with that press. Elsewhere, or when the compositor refuses the
// move, the window is moved step by step.
// Kind::Fixed windows have no drag controls and open centred on the screen;
// other windows may open centred too (setOpensCentred).
//
// Tab and Backtab follow the layout: the controls that take the keyboard
// focus by Tab (visible, enabled), in reading order of their places in the
// window (rows from top to bottom, each from left to right; a control whose
// top lies above the middle of a row's first control joins that row), with a
// wrap at either end. A control inside another one that takes the focus (a
// page view inside its web control) counts as that one. tabOrder() lists
// them as Tab visits them now.
//
// The exit glyph's click runs but_exitClick(), which closes the window unless
// a subclass does more. Everything here runs on the user-interface thread.

#include <QDialog>
#include <QPoint>
#include <QPointer>

class ArtLabel;
class ColorPanel;
class GlowGlyph;
class GradientGround;

// The header strip `panel_head`: a panel in the header colour holding the
// gradient ground `background_head`, the title `txt_head`, the exit glyph
// `but_exit` at the right end and, in the main window, the glyph box
// `panel_glyphs` (97 pixels wide) with "?" (`but_about`), "_" (`but_minimize`)
// and "X" (`but_exit`) from left to right. The title is raised, outlined bold
// Comic Sans MS, 19 pixels, in the window colour, at (3, -1) sized to its text.
class WindowHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGlyphBoxWidth = 97;

    WindowHeader(const QString &title, bool withGlyphBox, QWidget *parent);

    GradientGround *background() const { return m_background; }
    ArtLabel *title() const { return m_title; }
    GlowGlyph *exitGlyph() const { return m_exit; }
    // Main window only (null otherwise).
    QWidget *glyphBox() const { return m_glyphBox; }
    GlowGlyph *aboutGlyph() const { return m_about; }
    GlowGlyph *minimizeGlyph() const { return m_minimize; }

    void setTitle(const QString &title);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();

    GradientGround *m_background = nullptr;
    ArtLabel *m_title = nullptr;
    GlowGlyph *m_exit = nullptr;
    QWidget *m_glyphBox = nullptr;
    GlowGlyph *m_about = nullptr;
    GlowGlyph *m_minimize = nullptr;
};

class BorderlessWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Kind {
        Main,    // 30-pixel header with the glyph box "?", "_", "X"; draggable
        Movable, // 32-pixel header with the exit glyph; draggable
        Fixed,   // 32-pixel header with the exit glyph; not draggable, opens centred
    };

    static constexpr int kBorder = 2;

    // The drag state of one window: whether the window follows the pointer
    // step by step (a press on a drag control not yet released), and the last
    // press position in the pressed control's own coordinates. A press whose
    // move the window system takes over starts no step-by-step drag: dragging
    // is false from that press on.
    struct DragState
    {
        bool dragging = false;
        QPoint start;
    };

    BorderlessWindow(Kind kind, const QString &title, int clientWidth, int clientHeight,
                     QWidget *parent = nullptr);
    ~BorderlessWindow() override;

    Kind kind() const { return m_kind; }
    QWidget *client() const { return m_client; }
    QSize clientSize() const;
    WindowHeader *header() const { return m_header; }
    GlowGlyph *exitGlyph() const;
    int headerHeight() const;

    // Makes control (a widget of this window) a drag control. Ignored for
    // Kind::Fixed windows.
    void addDragControl(QWidget *control);
    void removeDragControl(QWidget *control);
    bool isDragControl(const QWidget *control) const;
    const DragState &dragState() const { return m_drag; }

    // Whether the window is placed centred on the screen each time it is shown
    // (always so for Kind::Fixed).
    void setOpensCentred(bool centred) { m_opensCentred = centred; }
    bool opensCentred() const { return m_opensCentred || m_kind == Kind::Fixed; }

    // Whether Escape runs the exit glyph's click (off by default).
    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }
    bool escapeCloses() const { return m_escapeCloses; }
    // Escape's step: clicks the exit glyph when Escape closes this window and
    // the glyph is enabled. Returns whether it clicked.
    bool escapePressed();

    // The controls Tab visits now, in order (see above).
    QList<QWidget *> tabOrder() const;

    // Whether presses may hand the move to the window system (the default on
    // Wayland only). Tests switch it off to observe the step-by-step move.
    static void setSystemMoveAllowed(bool allowed);

protected:
    // The exit glyph was clicked (only while it is enabled). Closes the window.
    virtual void but_exitClick();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void centreOnScreen();

    Kind m_kind;
    QWidget *m_client = nullptr;
    WindowHeader *m_header = nullptr;
    QList<QPointer<QWidget>> m_dragControls;
    DragState m_drag;
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
    bool m_opensCentred = false;
    bool m_escapeCloses = false;
};
