// SPDX-License-Identifier: GPL-3.0-or-later
#include "MetricsEndpoint.h"

#include "platform/ProgramModules.h"

namespace ot::watch {

std::optional<ListenAddress> ParseListenAddress(const QString& text, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<ListenAddress> {
        *error = QStringLiteral("Cannot listen on '%1': %2").arg(text, why);
        return std::nullopt;
    };
    // The last colon separates the port, so the colons of an IPv6 address stay in the host:
    // "[::1]:9100" gives "[::1]" and 9100. Without a colon the whole text is the port.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QString() : text.left(colon);
    const QString portText = colon < 0 ? text : text.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // The range is checked before the narrowing to 16 bits, which would turn 65537 into port 1.
    if (!ok || port == 0 || port > 65535)
        return refuse(QStringLiteral("give a port from 1 to 65535, as ADDRESS:PORT or PORT"));
    ListenAddress where;
    where.port = quint16(port);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || host == QLatin1String("localhost")) {
        where.address = QHostAddress(QHostAddress::LocalHost);
    } else if (!where.address.setAddress(host)) {
        return refuse(QStringLiteral("'%1' is not an IP address").arg(host));
    }
    return where;
}

std::unique_ptr<MetricsEndpoint> MakeMetricsEndpoint(MetricsEndpoint::Source source, QString* error)
{
    // The symbol is looked up by its text, so the compiler cannot check that it fits. The string,
    // the declaration in the header and the module's definition must change together.
    const auto create = reinterpret_cast<decltype(&otCreateMetricsEndpointV1)>(
        LoadModuleSymbol("ot_metrics", "otCreateMetricsEndpointV1", error));
    if (!create) {
        *error = QStringLiteral("The metrics page cannot be served: %1").arg(*error);
        return nullptr;
    }
    // The module returns a plain pointer made with new; from here the caller owns it.
    return std::unique_ptr<MetricsEndpoint>(create(std::move(source)));
}

} // namespace ot::watch
