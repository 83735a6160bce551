// The about window against a real HTTP server on 127.0.0.1: the running,
// online and player versions across showings, and the bottom line's link.
// (Opening it from the tray while the main window is hidden is part of the
// main window's test.)

#include "core/httpget.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/openedurls.h"
#include "support/showntext.h"
#include "support/testmain.h"
#include "update/win_about.h"
#include "widgets/artlabel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace {

const QString kConfigPath = QStringLiteral("/cfg_net.ini");
const QString kRunning = QStringLiteral(PROJECT_VERSION_TEXT);

} // namespace

class TestAboutWindow : public QObject
{
    Q_OBJECT

    FaultServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    FailureRecorder m_failures;
    OpenedUrls m_opened;

    void serveConfig(const QByteArray &ini)
    {
        m_server.setRoute(kConfigPath, ini.isNull() ? FaultServer::Route::error(404, "gone\n")
                                                    : FaultServer::Route::ok(ini, "text/plain"));
    }

    // Shows the window and waits for the end of its configuration download.
    static void showOnce(Tform_about *w)
    {
        QSignalSpy done(w->test_version(), &THTTPGet::OnDoneFile);
        QSignalSpy failed(w->test_version(), &THTTPGet::OnError);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(done.size() + failed.size() == 1, 20000);
        QTest::qWait(10);
    }

    static QStringList values(const Tform_about *w)
    {
        return {w->info_ver_you()->text(), w->info_ver_stabile_online()->text(),
                w->info_ver_beta_online()->text()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        qputenv("ZIRKO_HOSTS", m_server.hostPort().toUtf8());
        qputenv("ZIRKO_WEBSITE_HOST", "www.zirko.test");
        QCOMPARE(Settings::instance().host(Settings::Role::Config), m_server.hostPort());
        m_oldCwd = QDir::currentPath();
        m_failures.install();
        m_opened.install();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_server.clearRoutes();
        m_server.clearRequests();
        m_failures.clear();
        m_opened.clear();
    }

    void cleanup()
    {
        QVERIFY(m_failures.isEmpty());
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    void captions()
    {
        Tform_about w;
        QCOMPARE(w.header()->title()->text(), QStringLiteral("ABOUT ZIRKO!"));
        QCOMPARE(w.clientSize(), QSize(485, 407));
        QCOMPARE(w.but_exit()->toolTip(), QStringLiteral("Exit"));
        const QStringList captions = {w.txt_ver_you()->text(), w.txt_ver_stabile_online()->text(),
                                      w.txt_ver_beta_online()->text(), w.txt_ver_wmp()->text()};
        QCOMPARE(
            captions,
            (QStringList{"Version:", "Stabile version on-line:", "Beta version on-line:", "Media player:"}));
        QCOMPARE(w.txt_tagline()->text(), Settings::instance().tagline());
        QVERIFY(w.txt_copyright()->text().contains(QStringLiteral("GPL-3.0-or-later")));
        QCOMPARE(w.txt_copyright()->cursor().shape(), Qt::PointingHandCursor);
    }

    // Without a connection: the running and player versions, and "X.X.X" for
    // both online versions at the first showing.
    void offlineFirstShowing()
    {
        serveConfig(QByteArray());
        Tform_about w;
        showOnce(&w);
        QCOMPARE(values(&w), (QStringList{kRunning, "X.X.X", "X.X.X"}));
        // The version of libmpv that plays, with the FFmpeg it runs on.
        static const QRegularExpression player(QStringLiteral("^mpv \\S+, FFmpeg \\S+$"));
        QVERIFY2(player.match(w.info_ver_wmp()->text()).hasMatch(), qPrintable(w.info_ver_wmp()->text()));
    }

    void betaWithoutStable()
    {
        serveConfig("[SYSTEM]\nv_beta=4.2.0.1\n");
        Tform_about w;
        showOnce(&w);
        QCOMPARE(values(&w), (QStringList{kRunning, "X.X.X", "4.2.0.1"}));
    }

    // Each successful download refreshes the online versions (a missing key
    // back to "X.X.X"); a failed one keeps what the last successful one showed.
    void onlineVersionsAcrossShowings()
    {
        Tform_about w;
        serveConfig("[SYSTEM]\nv_stabile=4.1.9.0\nv_beta=4.2.0.1\n");
        showOnce(&w);
        QCOMPARE(values(&w), (QStringList{kRunning, "4.1.9.0", "4.2.0.1"}));

        w.hide();
        serveConfig(QByteArray());
        showOnce(&w);
        QCOMPARE(values(&w), (QStringList{kRunning, "4.1.9.0", "4.2.0.1"}));
        QVERIFY(!w.info_ver_wmp()->text().isEmpty());

        w.hide();
        serveConfig("[SYSTEM]\nv_stabile=4.1.9.1\n");
        showOnce(&w);
        QCOMPARE(values(&w), (QStringList{kRunning, "4.1.9.1", "X.X.X"}));
        QCOMPARE(m_server.requestCount(kConfigPath), 3);
    }

    // The online versions come from a downloaded file: markup in them is
    // shown as the text it is, on the labels and in their tool tips.
    void downloadedVersionsShownAsText_data()
    {
        QTest::addColumn<QString>("value");
        for (const QString &t : markupTexts())
            QTest::newRow(qPrintable(t)) << t;
    }
    void downloadedVersionsShownAsText()
    {
        QFETCH(QString, value);
        serveConfig("[SYSTEM]\nv_stabile=" + value.toUtf8() + "\nv_beta=" + value.toUtf8() + "\n");
        Tform_about w;
        showOnce(&w);
        for (const QLabel *l : {w.info_ver_stabile_online(), w.info_ver_beta_online()}) {
            QCOMPARE(l->text().trimmed(), value.trimmed());
            QCOMPARE(labelShows(l), l->text());
            QCOMPARE(toolTipShows(l->toolTip()), l->text());
        }
    }

    void bottomLineOpensTheWebSite()
    {
        serveConfig(QByteArray());
        Tform_about w;
        showOnce(&w);
        QTest::mouseClick(w.txt_copyright(), Qt::LeftButton);
        QCOMPARE(m_opened.urls(), QList<QUrl>{QUrl(QStringLiteral("http://www.zirko.test/"))});
        QVERIFY(w.isVisible());
    }
};

ZIRKO_TEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
