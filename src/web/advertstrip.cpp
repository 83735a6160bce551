/*
 * Lays a search field and button over an advert browser by placing them on the cover of its
 * WebPanel, so they show and hide with that cover. Enter and the button share one handler, which
 * builds the result page's URL with searchUrl and passes it to the shell.
 */
#include "web/advertstrip.h"

#include "browser/webpanel.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "widgets/flatbutton.h"
#include "widgets/look.h"

#include <QLineEdit>
#include <QUrl>

TAdvertStrip::TAdvertStrip(QWidget *parent) : ColorPanel(Look::color(Look::kWindowColor), parent)
{
    setObjectName(QStringLiteral("pod_ad_exe_main"));
    resize(416, 70);

    // Leaves an even margin: 8 + 400 + 8 = 416 and 10 + 50 + 10 = 70.
    m_panel = new WebPanel(this, QRect(8, 10, 400, 50), QStringLiteral("ad_exe_main"),
                           QStringLiteral("panel_hide_ad_exe_main"), Qt::white);
    ColorPanel *cover = m_panel->cover();

    m_edit_search = new QLineEdit(cover);
    m_edit_search->setObjectName(QStringLiteral("edit_search"));
    m_edit_search->setAccessibleName(QStringLiteral("Search"));
    Look::styleTextField(m_edit_search);
    m_edit_search->setGeometry(10, 12, 300, 25);

    m_but_search = new FlatButton(QStringLiteral("SEARCH"), cover);
    m_but_search->setObjectName(QStringLiteral("but_search"));
    Look::styleFlatButton(m_but_search, 13);
    m_but_search->setGeometry(320, 12, 70, 25);

    // Enter does what the button does.
    connectGuarded(m_edit_search, &QLineEdit::returnPressed, this, &TAdvertStrip::but_searchClick);
    connectGuarded(m_but_search, &QAbstractButton::clicked, this, &TAdvertStrip::but_searchClick);
}

WebBrowser *TAdvertStrip::ad_exe_main() const
{
    return m_panel->browser();
}

ColorPanel *TAdvertStrip::panel_hide_ad_exe_main() const
{
    return m_panel->cover();
}

QString TAdvertStrip::searchUrl(const QString &text)
{
    // Encoding keeps "&" and "#" from ending the query early: "a&b c" gives "?q=a%26b%20c". The
    // encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    return Settings::instance().url(Settings::Role::Search, QStringLiteral("/")) + QStringLiteral("?q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void TAdvertStrip::but_searchClick()
{
    // Without trimming: the engine gets the words as typed.
    Shell::openWebSite(searchUrl(m_edit_search->text()));
}
