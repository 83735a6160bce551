// zirko-site: builds a whole ZIRKO! server site (the configuration file, the
// three channel lists with their short links and the pages) from one site
// description, and publishes it in one step (see sitebuild.h).
//
//   zirko-site build SITE.ini -o OUTDIR [--keep-going] [--set SECTION.KEY=VALUE]...
//   zirko-site check SITE.ini [--set SECTION.KEY=VALUE]...
//
// The TV channels' built pages carry their programme guide (siteguide.h).
// check prints the site's address (host[:port]) on standard output.
// Serve OUTDIR/current. Exit status: 0 published; 1 nothing published (a
// source failed, or the site could not be written; the served site is as it
// was); 2 wrong usage or a fault in the site description (with its file and
// line); 3 published, but with --keep-going a kind kept its previous list or
// was left out.

#include "sitebuild.h"
#include "sitedescription.h"
#include "siteguide.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <cstdio>

namespace {

const char *const kUsage =
    "usage:\n"
    "  zirko-site build SITE.ini -o OUTDIR [--keep-going] [--set SECTION.KEY=VALUE]...\n"
    "  zirko-site check SITE.ini [--set SECTION.KEY=VALUE]...\n"
    "\n"
    "build  fetches and reads every source of the site description, writes a new version\n"
    "       of the site beside the one served and switches OUTDIR/current to it in one\n"
    "       step (serve OUTDIR/current). A source that fails leaves the served site as it\n"
    "       was, unless --keep-going: then its kind keeps the list served until now.\n"
    "         --set SECTION.KEY=VALUE  a value of the description given here (e.g.\n"
    "                                  site.address=127.0.0.1:8080); a kind's first\n"
    "                                  --set of source replaces its sources\n"
    "check  reads the site description and reports its faults, fetching nothing; prints\n"
    "       the address the site is served as (host[:port]) on standard output.\n"
    "\n"
    "exit status: 0 published, 1 nothing published, 2 wrong usage or description,\n"
    "             3 published with a kind kept from before or left out (--keep-going)\n"
    "downloads: at most $ZIRKO_LISTS_MAX_BYTES bytes (64 MiB), 15 s to connect,\n"
    "           given up below 1024 bytes/s for 60 s; guides ([tv] guide, an M3U's\n"
    "           url-tvg/x-tvg-url) at most 2 GiB; a guide that fails never fails a build\n";

void say(const QString &line)
{
    std::fprintf(stderr, "zirko-site: %s\n", line.toLocal8Bit().constData());
}

int usage(const QString &problem)
{
    if (!problem.isEmpty())
        say(problem);
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QString());
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (command != QLatin1String("build") && command != QLatin1String("check"))
        return usage(QStringLiteral("unknown command \"%1\"").arg(command));
    const bool build = command == QLatin1String("build");

    QString description, outDir;
    QStringList overrides;
    bool keepGoing = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (build && a == QLatin1String("--keep-going")) {
            keepGoing = true;
        } else if ((build && a == QLatin1String("-o")) || a == QLatin1String("--set")) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 needs a value").arg(a));
            const QString value = args[++i];
            if (a == QLatin1String("-o"))
                outDir = value;
            else
                overrides << value;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usage(QStringLiteral("unknown option %1").arg(a));
        } else if (description.isEmpty()) {
            description = a;
        } else {
            return usage(QStringLiteral("more than one site description"));
        }
    }
    if (description.isEmpty())
        return usage(QStringLiteral("%1 needs a site description").arg(command));
    if (build && outDir.isEmpty())
        return usage(QStringLiteral("build needs -o OUTDIR"));

    SiteDescription site;
    QStringList errors;
    if (!readSiteDescription(description, overrides, &site, &errors)) {
        for (const QString &e : errors)
            say(e);
        return 2;
    }
    QString limitError;
    const FetchLimits limits = FetchLimits::fromEnvironment(&limitError);
    if (!limitError.isEmpty())
        return usage(limitError);
    if (!build) {
        // The address alone on standard output, for the scripts that serve the site.
        say(QStringLiteral("%1: a site for http://%2/ with no fault found").arg(description, site.address));
        std::printf("%s\n", site.address.toUtf8().constData());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    SiteBuildOptions options;
    options.outDir = QDir(outDir).absolutePath();
    options.keepGoing = keepGoing;
    options.limits = limits;
    options.say = say;
    useProgrammeGuide(options, QDateTime::currentSecsSinceEpoch());
    return int(SiteBuild(site, options).run());
}
