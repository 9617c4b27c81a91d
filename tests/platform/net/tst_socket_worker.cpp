#include <QTest>

#include <atomic>

#include "platform/dispatch/Guarded.h"
#include "platform/net/BeastSocketWorker.h"
#include "tests/fakes/FakeSocketWorker.h"
#include "tests/fakes/Patience.h"
#include "tests/fakes/Suite.h"
#include "tests/platform/net/Frames.h"

using namespace vynlex;
using namespace std::chrono_literals;

namespace {

template<typename... Functions> struct Overloaded : Functions... {
    using Functions::operator()...;
};
template<typename... Functions> Overloaded(Functions...) -> Overloaded<Functions...>;

QString describe(const WebSocketEvent &event)
{
    using namespace websocket;
    static constexpr std::array kinds = {"InvalidUrl", "HostNotFound", "ConnectionFailed", "Proxy", "Tls",
                                         "Timeout",    "Refused",      "Protocol",         "Io"};
    return std::visit(
        Overloaded{
            [](const Connected &) { return QStringLiteral("connected"); },
            [](const Disconnected &e) { return QStringLiteral("disconnected %1 %2").arg(e.code).arg(e.reason); },
            [](const Text &e) { return QStringLiteral("text ") + QString::fromUtf8(e.utf8); },
            [](const Binary &e) { return QStringLiteral("binary %1").arg(e.data.size()); },
            [](const Ping &) { return QStringLiteral("ping"); },
            [](const Pong &) { return QStringLiteral("pong"); },
            [](const ViabilityChanged &) { return QStringLiteral("viability"); },
            [](const PeerClosed &) { return QStringLiteral("peerClosed"); },
            [](const Error &e) {
                return QStringLiteral("error %1 %2")
                    .arg(QLatin1String(kinds[static_cast<std::size_t>(e.error.kind)]))
                    .arg(e.error.httpStatus);
            },
            [](const ReconnectSuggested &) { return QStringLiteral("reconnect"); },
            [](const Cancelled &) { return QStringLiteral("cancelled"); },
        },
        event);
}

void echo(Peer &peer)
{
    upgrade(peer);
    for (;;) {
        const Frame received = readFrame(peer);
        if (received.opcode == -1)
            return;
        peer.write(frame(received.opcode, received.payload));
        if (received.opcode == CloseFrame)
            return; // It is the server that ends the TCP connection.
    }
}

/// A worker together with a server that sends everything back, closing frames included.
class Subject {
public:
    virtual ~Subject() = default;
    virtual SocketWorker &worker() = 0;
    virtual QUrl url() const = 0;
    virtual void step() {}

    void onWorker(const Task &task)
    {
        std::atomic<bool> done = false;
        worker().post([&] {
            task();
            done = true;
        });
        if (!eventually([&] { return step(), done.load(); }))
            qFatal("a posted task never ran");
    }
};

/// A client and what it has been told. It goes on its worker, also when a check fails.
struct Client {
    explicit Client(Subject &owner)
        : subject(owner)
    {
    }
    ~Client()
    {
        subject.onWorker([this] { socket.reset(); });
    }

    /// On the worker.
    void connect(WebSocketRequest request, std::function<void(const WebSocketEvent &)> andThen = {})
    {
        socket = subject.worker().makeClient();
        socket->connect(std::move(request), [this, andThen = std::move(andThen)](const WebSocketEvent &event) {
            if (andThen)
                andThen(event);
            events.with([&](QStringList &all) { all << describe(event); });
        });
        events.with([](const QStringList &all) { QVERIFY(all.isEmpty()); });
    }
    QStringList heard()
    {
        subject.step();
        return events.copy();
    }

    Subject &subject;
    std::unique_ptr<WebSocketClient> socket;
    Guarded<QStringList> events;
};

class FakeSubject final : public Subject {
public:
    SocketWorker &worker() override { return m_worker; }
    QUrl url() const override { return QUrl(QStringLiteral("wss://service.test/")); }
    void step() override
    {
        m_worker.advance(100ms);
        for (FakeSocket socket : m_worker.sockets()) {
            if (socket.isConnecting())
                socket.connected();
            for (auto messages = socket.takeSent(); !messages.empty(); messages = socket.takeSent()) {
                for (const FakeSocketMessage &message : messages) {
                    if (message.kind == FakeSocketMessage::Kind::Text)
                        socket.text(message.data);
                    else
                        socket.binary(message.data);
                }
            }
            if (const auto closing = socket.closing(); closing && !socket.hasEnded())
                socket.disconnected(closing->code, QString::fromUtf8(closing->reason));
        }
    }

private:
    FakeSocketWorker m_worker;
};

class ShippedSubject final : public Subject {
public:
    explicit ShippedSubject(const LocalServer::Script &script = echo)
        : m_server(script)
    {
    }

    BeastSocketWorker &worker() override { return m_worker; }
    QUrl url() const override { return QUrl(QStringLiteral("ws://127.0.0.1:%1/a/b?c=%20d#e").arg(m_server.port())); }
    [[nodiscard]] quint16 port() const { return m_server.port(); }

private:
    LocalServer m_server;
    BeastSocketWorker m_worker;
};

} // namespace

class TestSocketWorker : public QObject {
    Q_OBJECT

    static std::unique_ptr<Subject> makeSubject() { return makeFakeOrShipped<Subject, FakeSubject, ShippedSubject>(); }

private slots:
    void initTestCase_data() { addFakeAndShipped(); }

    void aConversationFromFirstToLast()
    {
        const auto subject = makeSubject();
        Client client(*subject);
        subject->onWorker([&] {
            client.connect({subject->url(), {}}, [&](const WebSocketEvent &event) {
                if (std::holds_alternative<websocket::Binary>(event)) {
                    client.socket->sendText("last");
                    client.socket->close(4001, "bye");
                    client.socket->sendText("too late");
                }
            });
            client.socket->sendText("नमस्ते"); // before the connection stands
            client.socket->sendBinary(QByteArray(70'000, '\0'));
            client.socket->sendText("echoed to a client that is closing");
        });
        const QStringList expected = {"connected", "text नमस्ते", "binary 70000", "disconnected 4001 bye"};
        TRY_COMPARE(client.heard(), expected);
        subject->onWorker([&] {
            client.socket->sendText("after the end");
            client.socket->close(1000, {});
        });
        subject->onWorker([&] { client.socket.reset(); });
        QCOMPARE(client.heard(), expected);
    }

    void theHandlerMayDestroyItsClient()
    {
        const auto subject = makeSubject();
        Client client(*subject);
        subject->onWorker([&] {
            const auto owned = std::make_shared<QString>(QStringLiteral("of the handler"));
            client.connect({subject->url(), {}}, [&client, owned](const WebSocketEvent &event) {
                if (!std::holds_alternative<websocket::Connected>(event))
                    client.socket.reset();
                QCOMPARE(*owned, QStringLiteral("of the handler"));
            });
            client.socket->sendText("a");
            client.socket->sendText("b");
        });
        const QStringList expected = {"connected", "text a"};
        TRY_COMPARE(client.heard(), expected);
        subject->onWorker([] {});
        QCOMPARE(client.heard(), expected);
    }

    void closingBeforeItStandsCancels()
    {
        const auto subject = makeSubject();
        Client client(*subject);
        subject->onWorker([&] {
            client.connect({subject->url(), {}});
            client.socket->close(1000, {});
        });
        TRY_COMPARE(client.heard(), QStringList("cancelled"));
        subject->onWorker([&] { client.socket.reset(); });
        QCOMPARE(client.heard(), QStringList("cancelled"));
    }

    void timersRunInOrderUntilTheyAreDestroyed()
    {
        const auto subject = makeSubject();
        Guarded<QStringList> fired;
        std::vector<std::unique_ptr<Timer>> timers(3);
        subject->onWorker([&] {
            const auto note = [&](const QString &name) { fired.with([&](QStringList &all) { all << name; }); };
            timers[0] = subject->worker().after(500ms, [&, note] {
                timers.clear(); // itself, and one that has not fired
                note(QStringLiteral("second"));
                subject->worker().post([note] { note(QStringLiteral("posted")); });
            });
            timers[1] = subject->worker().after(1ms, [note] { note(QStringLiteral("first")); });
            timers[2] = subject->worker().after(501ms, [note] { note(QStringLiteral("never")); });
        });
        const QStringList expected = {"first", "second", "posted"};
        TRY_COMPARE((subject->step(), fired.copy()), expected);
        std::atomic<bool> later = false;
        std::unique_ptr<Timer> last;
        subject->onWorker([&] { last = subject->worker().after(10ms, [&] { later = true; }); });
        TRY_VERIFY((subject->step(), later.load()));
        QCOMPARE(fired.copy(), expected);
    }
};

/// What only the shipped worker has: a wire.
class TestBeastSocketWorker : public QObject {
    Q_OBJECT

    /// Connects, and compares all events with `expected` once that many are there.
    static void play(const LocalServer::Script &script, const QStringList &expected,
                     std::chrono::milliseconds timeout = 60s, const QUrl &url = {})
    {
        ShippedSubject subject(script);
        Client client(subject);
        subject.onWorker([&] { client.connect({url.isEmpty() ? subject.url() : url, {}, timeout}); });
        TRY_COMPARE(client.heard(), expected);
        subject.onWorker([&] { client.socket.reset(); });
        QCOMPARE(client.heard(), expected);
    }

private slots:
    void whatTheServerSendsBecomesEvents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events");
        const QByteArray indic = "नमस्ते";
        QByteArray pieces;
        for (qsizetype i = 0; i < indic.size(); ++i) {
            pieces += frame(i == 0 ? TextFrame : Continuation, indic.mid(i, 1), i + 1 == indic.size());
            if (i == 4)
                pieces += frame(PingFrame, "p");
        }
        const auto row = [](const char *name, const QByteArray &bytes, const QString &event) {
            QTest::newRow(name) << bytes + closeFrame(1008, "bye")
                                << (event.startsWith(QLatin1String("error"))
                                        ? QStringList{event}
                                        : QStringList{event, QStringLiteral("disconnected 1008 bye")});
        };
        row("text", frame(TextFrame, indic), "text नमस्ते");
        row("pong", frame(PongFrame, {}), "pong");
        row("1 MiB", frame(BinaryFrame, QByteArray(1'048'576, 'x')), "binary 1048576");
        row("more", frame(BinaryFrame, QByteArray(1'048'577, 'x')), "error Protocol 0");
        row("broken UTF-8", frame(TextFrame, "\xe0\xa4"), "error Protocol 0");
        QTest::newRow("cut within a character, with a ping between")
            << pieces + frame(CloseFrame, {}) << QStringList{"ping", "text नमस्ते", "disconnected 1005 "};
    }
    void whatTheServerSendsBecomesEvents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        events.prepend(QStringLiteral("connected"));
        play(
            [&](Peer &peer) {
                upgrade(peer);
                peer.write(bytes);
                for (Frame received = readFrame(peer); received.opcode != CloseFrame; received = readFrame(peer)) {
                    if (received.opcode == -1)
                        return;
                }
            },
            events);
    }

    void aLostConnectionSaysHow()
    {
        play(
            [](Peer &peer) {
                upgrade(peer);
                peer.write(frame(TextFrame, "complete"));
                peer.closeForSending();
                drain(peer);
            },
            {"connected", "text complete", "peerClosed"});
        play(
            [](Peer &peer) {
                upgrade(peer);
                peer.write(frame(TextFrame, "half a message").left(8));
                peer.resetAtEnd();
            },
            {"connected", "error Io 0"});
    }

    void anUpgradeThatFailsSaysHow()
    {
        const auto answered = [](const QByteArray &answer, const QString &event) {
            play(
                [&](Peer &peer) {
                    peer.readHead();
                    peer.write(answer);
                    peer.closeForSending();
                    drain(peer);
                },
                {event});
        };
        answered("HTTP/1.1 401 Unauthorized\r\nContent-Length: 4\r\n\r\nnope", "error Refused 401");
        answered("HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n", // another's key
                 "error Protocol 0");
    }

    void anAttemptWithoutAnAnswerEnds()
    {
        play([](Peer &peer) { drain(peer); }, {"error Timeout 0"}, 50ms);
        const auto urlGives = [](const char *url, const QString &event) { play(echo, {event}, 60s, QUrl(url)); };
        urlGives("ws://service.test/", "error InvalidUrl 0"); // in the clear, to elsewhere
        urlGives("https://127.0.0.1/", "error InvalidUrl 0");
        urlGives("wss://me:secret@service.test/", "error InvalidUrl 0");
        urlGives("ws://127.0.0.1:1/", "error ConnectionFailed 0");
        urlGives("wss://nowhere.invalid/", "error HostNotFound 0");
    }

    void theRequestAndTheFramesAreAsTheyShouldBe()
    {
        Guarded<QByteArray> head;
        Guarded<std::vector<Frame>> frames;
        ShippedSubject subject([&](Peer &peer) {
            head.set(upgrade(peer));
            peer.write(frame(PingFrame, "beat"));
            for (Frame received = readFrame(peer); received.opcode != -1; received = readFrame(peer))
                frames.with([&](std::vector<Frame> &all) { all.push_back(received); });
        });
        Client client(subject);
        subject.onWorker([&] {
            client.connect({subject.url(), {{"x-ODD-case", "1"}}});
            client.socket->sendText(QByteArray(200'000, 'x')); // one frame, however long
        });
        TRY_COMPARE(frames.copy().size(), 2U);
        for (const Frame &received : frames.copy()) {
            QVERIFY(received.masked);
            QVERIFY(received.opcode == PongFrame ? received.payload == "beat" : received.payload.size() == 200'000);
        }
        const QByteArray request = head.copy();
        QVERIFY(request.startsWith("GET /a/b?c=%20d HTTP/1.1\r\n"));
        QVERIFY(request.contains("Host: 127.0.0.1:" + QByteArray::number(subject.port()) + "\r\n"));
        QVERIFY(request.contains("x-ODD-case: 1\r\n"));
        QVERIFY(!request.contains("Extensions") && !request.contains("Protocol:") && !request.contains("User-Agent"));

        subject.worker().pathChanged();
        TRY_COMPARE(client.heard(), (QStringList{"connected", "ping", "reconnect"}));
    }
};

template struct vynlex::InSuite<TestSocketWorker>;
template struct vynlex::InSuite<TestBeastSocketWorker>;

#include "tst_socket_worker.moc"
