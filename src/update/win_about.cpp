#include "update/win_about.h"

#include "widgets/colorpanel.h"
#include "widgets/look.h"

Tform_about::Tform_about(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), 485, 407, parent)
{
    setObjectName(QStringLiteral("form_about"));
    setOpensCentred(true);
    addDragControl(header());

    panel_down = new ColorPanel(Look::color(Look::kCream), client());
    panel_down->setObjectName(QStringLiteral("panel_down"));
    panel_down->setGeometry(0, headerHeight(), 485, 407 - headerHeight());
}
