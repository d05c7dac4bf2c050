// What the receiver says when it cannot listen: in Spanish whatever the system answered, and
// for a busy port another port to try than that one.

#include "support/TempDir.h"
#include "tether/TetherTestHelpers.h"
#include "tether/FTPReceiver.h"
#include "tether/FTPServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Event = FTPReceiver::Event;

// The first event of a receiver started on `port`.
std::optional<Event> firstEvent(const QString &folder, quint16 port)
{
    FTPReceiver receiver(folder, QStringLiteral("cam"), QStringLiteral("Pw-12345ab"));
    QSignalSpy events(&receiver, &FTPReceiver::event);
    receiver.start(port);
    if (events.isEmpty() && !events.wait(20000))
        return std::nullopt;
    return events.first().first().value<Event>();
}

} // namespace

TEST(FtpListenErrors, TheProposedPortIsAnotherOneAndFree)
{
    const auto freeExcept
        = [](QList<int> taken) { return [taken](quint16 port) { return !taken.contains(port); }; };
    const struct
    {
        const char *name;
        quint16 busy;
        QList<int> taken;
        quint16 proposed;
    } cases[] = {
        { "another port busy", 8080, { 8080 }, 2121 },
        { "the usual port busy", 2121, { 2121 }, 2122 },
        { "the usual port and the next taken", 2121, { 2121, 2122 }, 2123 },
        { "the usual ports taken by others", 21, { 21, 2121, 2122 }, 2123 },
        { "the next one busy", 2122, { 2121, 2122 }, 2123 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FTPServer::portToPropose(c.busy, freeExcept(c.taken)), c.proposed);
    }
    // Nothing free at all: still never the busy port.
    EXPECT_EQ(FTPServer::portToPropose(2121, [](quint16) { return false; }), 2122);
    EXPECT_EQ(FTPServer::portToPropose(8080, [](quint16) { return false; }), 2121);
}

// The port cameras are told by default is the one most often taken: the text must not offer it
// back.
TEST(FtpListenErrors, TheUsualPortBusyProposesAnother)
{
    TempDir dir;
    // Held here for the whole test, unless another test or program of the machine holds it
    // already: busy either way, which is all the test needs. Should that other one let it go
    // before the receiver starts, the receiver is ready instead, and the port is taken again.
    QTcpServer holder;
    std::optional<Event> event;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!holder.listen(QHostAddress::Any, FTPServer::suggestedPort)) {
            ASSERT_EQ(holder.serverError(), QAbstractSocket::AddressInUseError)
                << holder.errorString().toStdString();
        }
        event = firstEvent(dir.path(), quint16(FTPServer::suggestedPort));
        if (holder.isListening() || !event || event->kind != Event::Kind::ready)
            break;
    }
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, Event::Kind::failed);
    const QRegularExpressionMatch message = TetherTest::busyPortMessage.match(event->text);
    ASSERT_TRUE(message.hasMatch()) << event->text.toStdString();
    EXPECT_EQ(message.captured(1).toInt(), FTPServer::suggestedPort);
    const int proposed = message.captured(2).toInt();
    EXPECT_NE(proposed, FTPServer::suggestedPort);
    EXPECT_GT(proposed, FTPServer::suggestedPort);
    EXPECT_LT(proposed, FTPServer::suggestedPort + FTPServer::suggestedPortRange);
}

// A listener the system refuses for want of file descriptors: Qt says "Out of resources"; the
// user reads Spanish.
TEST(FtpListenErrors, NoFileDescriptorsLeftIsToldInSpanish)
{
    TempDir dir;
    const quint16 port = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        return probe.serverPort();
    }();
    FTPServer server(dir.path(), QStringLiteral("cam"), QStringLiteral("Pw-12345ab"));
    QList<Event> events;
    QObject::connect(&server, &FTPServer::event, [&](const Event &event) { events << event; });

    // A failure to listen first with descriptors to spare, so that the failure path's logging
    // has run once: the sanitizers' first check of a type opens a pipe, which they cannot do
    // below and would report as a fault of the code.
    {
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::Any, port));
        server.listen(port);
    }
    ASSERT_EQ(events.size(), 1);
    ASSERT_EQ(events.first().kind, Event::Kind::failed);
    events.clear();

    // Every descriptor taken: the limit lowered to those open now, the gaps below it filled with
    // copies of one open on /dev/null.
    const int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    int highest = 0;
    const QStringList open = QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : open)
        highest = std::max(highest, name.toInt());
    rlimit none = before;
    none.rlim_cur = rlim_t(highest) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    QList<int> fillers;
    for (int filler = ::dup(source); filler >= 0; filler = ::dup(source))
        fillers << filler;
    server.listen(port);
    for (const int filler : std::as_const(fillers))
        ::close(filler);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ::close(source);

    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().kind, Event::Kind::failed);
    EXPECT_EQ(events.first().text,
        QStringLiteral("No se pudo abrir el servidor: el sistema no admite más conexiones "
                       "abiertas ahora"));
}
