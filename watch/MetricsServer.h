// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MetricsEndpoint.h"

#include <QAbstractHttpServer>
class QTcpServer;

namespace ot::watch {

// The metrics endpoint on Qt's HTTP server: the code of the ot_metrics
// module. Qt's server reads a request's body whole, however long; the
// endpoint's limits keep a listener on a public address bounded.
class MetricsServer final : public QAbstractHttpServer, public MetricsEndpoint
{
    Q_OBJECT
public:
    explicit MetricsServer(Source source, QObject* parent = nullptr);

    bool start(const ListenAddress& where, QString* error) override;
    quint16 port() const override { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Source m_source;
    quint16 m_port = 0;
};

} // namespace ot::watch
