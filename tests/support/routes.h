#pragma once

#include "core/isconnected.h"

#include <QString>

// The kernel route tables of tests/support/routes/, for the connection test.
namespace TestRoutes {

inline QString file(const char *name)
{
    return QStringLiteral(ROUTE_FIXTURES "/") + QLatin1String(name);
}

// A default route (online) or only a local network (offline); no IPv6.
inline void setOnline(bool online)
{
    TIsConnected::overrideRouteFiles(file(online ? "v4-default" : "v4-lan-only"), file("v6-empty"));
}

} // namespace TestRoutes
