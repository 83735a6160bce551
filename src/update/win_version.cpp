#include "update/win_version.h"

#include "widgets/colorpanel.h"
#include "widgets/look.h"

Tform_version::Tform_version(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("NEW VERSION"), 485, 407, parent)
{
    setObjectName(QStringLiteral("form_version"));
    setOpensCentred(true);

    panel_down = new ColorPanel(Look::color(Look::kCream), client());
    panel_down->setObjectName(QStringLiteral("panel_down"));
    panel_down->setGeometry(0, headerHeight(), 485, 407 - headerHeight());
}
