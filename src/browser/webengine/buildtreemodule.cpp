// Compiled into each build-tree program that links zirko_webengine_buildtree
// (tests, tools, benchmarks), never into the installed program: it names the
// web engine module of the build in ZIRKO_WEBENGINE_MODULE before main runs,
// unless the environment names one already. Child processes inherit it.
#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool kBuildTreeModuleNamed = [] {
    if (!qEnvironmentVariableIsSet("ZIRKO_WEBENGINE_MODULE"))
        qputenv("ZIRKO_WEBENGINE_MODULE", QByteArrayLiteral(ZIRKO_WEBENGINE_BUILD_MODULE));
    return true;
}();

} // namespace
