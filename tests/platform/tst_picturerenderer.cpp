// How the player's picture is drawn: which OpenGL renderers run on the CPU,
// and the choice the system's OpenGL and the environment make.
#include "platform/picturerenderer.h"
#include "support/testmain.h"

#include <QTest>

class TestPictureRenderer : public QObject
{
    Q_OBJECT
private slots:
    // Which OpenGL renderers draw on the CPU: there the picture is drawn by
    // libmpv's software renderer instead.
    void softwareOpenGL_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("classic swrast") << "Software Rasterizer" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("AMD, compiled by LLVM")
            << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << false;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2" << false;
        QTest::newRow("virtual machine GPU") << "SVGA3D; build: RELEASE;  LLVM;" << false;
    }
    void softwareOpenGL()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareGLRenderer(renderer), software);
    }

    // Left to itself, the player asks the system's OpenGL what it is (here
    // Mesa's llvmpipe under the test display) and the environment overrides.
    void rendererChoice()
    {
        qunsetenv("ZIRKO_VIDEO_RENDERER");
        const QString name = openGLRendererName();
        QVERIFY(!name.isEmpty());
        QCOMPARE(pictureRenderer(),
                 isSoftwareGLRenderer(name) ? PictureRenderer::Software : PictureRenderer::OpenGL);
        qputenv("ZIRKO_VIDEO_RENDERER", "OpenGL");
        QCOMPARE(pictureRenderer(), PictureRenderer::OpenGL);
        qputenv("ZIRKO_VIDEO_RENDERER", "software");
        QCOMPARE(pictureRenderer(), PictureRenderer::Software);
        qunsetenv("ZIRKO_VIDEO_RENDERER");
    }
};

ZIRKO_TEST_MAIN(TestPictureRenderer)
#include "tst_picturerenderer.moc"
