// The controller page through the connection server's own port, beside playing phones.
#include "raw_client.h"
#include "server_fixture.h"

#include <QTcpSocket>

using namespace corvane;
using namespace corvane::test;


using GatePagesTest = ServerFixture;

TEST_F(GatePagesTest, PagesAndStatusOnThePhonesPortWhilePhonesPlay)
{
    startServer();
    // The phone stays connected through every request below, so the page answers are checked while
    // a player holds a place.
    auto phone = connectPhone();
    const quint16 port = server->setup().port();

    const QByteArray page = rawExchange(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.left(60).toStdString();
    EXPECT_TRUE(page.contains("<!doctype html>"));
    // Ending at the blank line after the last header shows that HEAD sends no body.
    EXPECT_TRUE(rawExchange(port, "HEAD /main.js HTTP/1.1\r\nHost: localhost\r\n\r\n").endsWith("Connection: close\r\n\r\n"));
    // The one player counted is the phone connected above; the page requests before this add none.
    EXPECT_TRUE(rawExchange(port, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").endsWith("{\"players\":1,\"max\":4}"));
    EXPECT_TRUE(rawExchange(port, "GET /../ HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 400 "));

    // Serving pages, and refusing one with 400, must neither add a player nor drop the phone.
    EXPECT_EQ(server->players().list().size(), 1u);
    EXPECT_EQ(phone->socket.state(), QAbstractSocket::ConnectedState);
}
