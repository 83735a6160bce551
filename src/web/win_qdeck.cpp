#include "web/win_qdeck.h"

#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/look.h"

Tform_qdeck::Tform_qdeck(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("Q-DECK"), 785, 638, parent)
{
    setObjectName(QStringLiteral("form_qdeck"));
    setOpensCentred(true);
    header()->title()->setObjectName(QStringLiteral("txt_logo"));

    panel_down = new ColorPanel(Look::color(Look::kCream), client());
    panel_down->setObjectName(QStringLiteral("panel_down"));
    panel_down->setGeometry(0, headerHeight(), 785, 638 - headerHeight());
}
