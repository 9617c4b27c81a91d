#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <latch>
#include <set>

#include "platform/dispatch/Guarded.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/net/CurlHttpTransport.h"
#include "tests/fakes/FakeHttpTransport.h"
#include "tests/fakes/Patience.h"
#include "tests/fakes/Rows.h"
#include "tests/fakes/Suite.h"
#include "tests/platform/net/LocalServer.h"
#include <zlib.h>

using namespace vynlex;
using namespace std::chrono_literals;

namespace {

using Outcome = tl::expected<HttpResponse, TransportError>;

HttpRequest get(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

QUrl urlOf(const LocalServer &server, const QString &path = QStringLiteral("/"))
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path));
}

QByteArray ok(const QByteArray &body, const QByteArray &headers = {})
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

/// zlib's `windowBits`: 31 for gzip, 15 for zlib, -15 for bare deflate.
QByteArray compressed(const QByteArray &plain, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

HttpSessionConfiguration compressing()
{
    HttpSessionConfiguration configuration;
    configuration.additionalHeaders = {{"Accept-Encoding", "gzip, deflate, br"}};
    return configuration;
}

/// Sends and waits.
Outcome exchange(HttpTransport &session, const HttpRequest &request)
{
    std::optional<Outcome> outcome;
    session.send(request, [&](const Outcome &answer) { outcome = answer; });
    if (!eventually([&] { return outcome.has_value(); }))
        qFatal("no outcome");
    return *outcome;
}

Outcome exchange(const LocalServer &server, const HttpSessionConfiguration &configuration = {})
{
    CurlHttpTransport session(configuration);
    return exchange(session, get(urlOf(server)));
}

/// The answer's body, or the kind of the error.
QByteArray told(const Outcome &outcome)
{
    static const QByteArrayList kinds = {"InvalidRequest", "HostNotFound", "ConnectionRefused", "Proxy", "Tls",
                                         "Timeout",        "Truncated",    "TooLarge",          "Io"};
    return outcome ? outcome->body.value_or("no body") : kinds.at(static_cast<int>(outcome.error().kind));
}

/// A transport together with the server that it talks to.
class Subject {
public:
    virtual ~Subject() = default;
    virtual std::unique_ptr<HttpTransport> makeSession() = 0;
    virtual QUrl url() const = 0;
    virtual bool hasArrived(int count) const = 0;
    virtual void answerNext(int status, const QByteArray &body) = 0;
};

class FakeSubject final : public Subject {
public:
    std::unique_ptr<HttpTransport> makeSession() override { return m_network.makeSession(); }
    QUrl url() const override { return QUrl(QStringLiteral("https://service.test/")); }
    bool hasArrived(int count) const override { return m_network.requestCount() >= count; }
    void answerNext(int status, const QByteArray &body) override { m_network.answer(m_next++, status, body); }

private:
    FakeHttpNetwork m_network;
    int m_next = 0;
};

class ShippedSubject final : public Subject {
public:
    ~ShippedSubject() override { m_answerable.release(100); } // for whoever waits

    std::unique_ptr<HttpTransport> makeSession() override { return std::make_unique<CurlHttpTransport>(); }
    QUrl url() const override { return urlOf(m_server); }
    bool hasArrived(int count) const override { return m_arrived >= count; }
    void answerNext(int status, const QByteArray &body) override
    {
        m_answers.with(
            [&](auto &all) { all.push_back(ok(body).replace("200 OK", QByteArray::number(status) + " Some")); });
        m_answerable.release();
    }

private:
    void serve(Peer &peer)
    {
        while (!peer.readHead().isEmpty()) {
            ++m_arrived;
            m_answerable.acquire();
            peer.write(m_answers.with([](auto &all) { return all.isEmpty() ? QByteArray() : all.takeFirst(); }));
        }
    }

    std::atomic<int> m_arrived = 0;
    Guarded<QByteArrayList> m_answers;
    QSemaphore m_answerable;
    LocalServer m_server{[this](Peer &peer) { serve(peer); }};
};

} // namespace

class TestHttpTransport : public QObject {
    Q_OBJECT

    static std::unique_ptr<Subject> makeSubject() { return makeFakeOrShipped<Subject, FakeSubject, ShippedSubject>(); }

private slots:
    void initTestCase_data() { addFakeAndShipped(); }

    void anyStatusIsAnAnswerOnTheMainQueue()
    {
        const auto subject = makeSubject();
        const auto session = subject->makeSession();
        int arrived = 0;
        for (const int status : {200, 302, 467}) { // a redirect is not followed; the last is of no standard
            const QByteArray body(arrived, 'x');   // an empty one is there
            std::vector<Outcome> outcomes;
            bool onMain = false;
            session->send(get(subject->url()), [&](const Outcome &outcome) {
                outcomes.push_back(outcome);
                onMain = MainQueue::isCurrent();
            });
            QVERIFY(outcomes.empty());
            TRY_VERIFY(subject->hasArrived(arrived + 1));
            subject->answerNext(status, body);
            TRY_COMPARE(outcomes.size(), 1U);
            QVERIFY(onMain);
            QCOMPARE(outcomes[0].value().status, status);
            QCOMPARE(outcomes[0]->body, std::optional(body));
            ++arrived;
        }
    }

    void aCompletionMayDestroyItsSession()
    {
        const auto subject = makeSubject();
        auto session = subject->makeSession();
        int called = 0;
        for (int i = 0; i < 2; ++i) {
            session->send(get(subject->url()), [&](const Outcome &) {
                ++called;
                session.reset();
            });
        }
        TRY_VERIFY(subject->hasArrived(2));
        subject->answerNext(200, "a");
        TRY_COMPARE(called, 1);
        subject->answerNext(200, "b");
        QTest::qWait(0);
        QCOMPARE(called, 1);
    }

    void aDestroyedSessionCallsNobodyAndLetsGoOnTheMainThread()
    {
        const auto subject = makeSubject();
        auto session = subject->makeSession();
        bool called = false;
        bool destroyedOnMain = false;
        auto owned = std::shared_ptr<int>(new int, [&](const int *value) {
            destroyedOnMain = MainQueue::isCurrent();
            delete value;
        });
        session->send(get(subject->url()), [&called, owned](const Outcome &) { called = true; });
        owned.reset();
        TRY_VERIFY(subject->hasArrived(1));
        session.reset();
        QVERIFY(destroyedOnMain);

        // Another session's answer comes after anything that the first may have left behind.
        const auto other = subject->makeSession();
        bool otherCalled = false;
        other->send(get(subject->url()), [&](const Outcome &) { otherCalled = true; });
        subject->answerNext(200, "late");
        TRY_VERIFY(subject->hasArrived(2));
        subject->answerNext(200, "other");
        TRY_VERIFY(otherCalled);
        QVERIFY(!called);
    }
};

/// What only the shipped transport has: a wire.
class TestCurlHttpTransport : public QObject {
    Q_OBJECT

private slots:
    void whatGoesOutIsWhatWasListed_data()
    {
        const QByteArray listed = "Accept-Encoding: gzip, deflate, br\r\nConnection: keep-alive\r\n"
                                  "x-ODD-case: 1\r\nAuthorization: Bearer t\r\nX-Empty:\r\nconnecTion-id: a: b\r\n";
        addRows<QByteArray, QString, QByteArray, QByteArray>({
            {"get",
             "GET",
             "/a/../b?q=%E0%A4%A8%20%26%2B&r=a+b#part",
             {},
             "GET /a/../b?q=%E0%A4%A8%20%26%2B&r=a+b HTTP/1.1\r\nHost: H\r\n" + listed + "\r\n"},
            {"post, no Expect for a long body", "POST", "/p", QByteArray(2'000'000, 'x'),
             "POST /p HTTP/1.1\r\nHost: H\r\n" + listed + "Content-Length: 2000000\r\n\r\n" +
                 QByteArray(2'000'000, 'x')},
        });
    }
    void whatGoesOutIsWhatWasListed()
    {
        auto [method, path, body, expected] = currentRow<QByteArray, QString, QByteArray, QByteArray>();
        Guarded<QByteArray> received;
        const LocalServer server([&](Peer &peer) {
            QByteArray all = peer.readHead();
            all += peer.read(body.size());
            received.set(all);
            peer.write(ok("done", "Set-Cookie: a=b\r\n"));
            QVERIFY(peer.readHead() == all.left(all.indexOf("\r\n\r\n") + 4)); // the second time, without a cookie
            peer.read(body.size());
            peer.write(ok("again"));
        });
        HttpSessionConfiguration configuration = compressing();
        configuration.additionalHeaders.emplace_back("Connection", "keep-alive");
        configuration.additionalHeaders.emplace_back("AUTHORIZATION", "replaced");
        HttpRequest request;
        request.method = method;
        request.url = urlOf(server, path);
        request.body = body;
        request.headers = {
            {"x-ODD-case", "1"}, {"Authorization", "Bearer t"}, {"X-Empty", ""}, {"connecTion-id", "a: b"}};
        CurlHttpTransport session(configuration);
        QCOMPARE(exchange(session, request)->body, QByteArray("done"));
        const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
        QCOMPARE(received.copy(), expected.replace("Host: H", "Host: " + host));
        QCOMPARE(exchange(session, request)->body, QByteArray("again"));
        QCOMPARE(server.connectionCount(), 1);
    }

    void onlyARequestWithoutABodyMayBeRepeatedUnseen()
    {
        for (const bool hasBody : {false, true}) { // with one, something may have been done
            HttpRequest request;
            request.method = hasBody ? "POST" : "GET";
            request.body = hasBody ? "body" : "";
            std::atomic<int> received = 0;
            const LocalServer server([&](Peer &peer) { // ends without an answer to a connection's second request
                for (const QByteArray &answer : {ok("answered"), QByteArray()}) {
                    if (peer.readHead().isEmpty())
                        return;
                    peer.read(request.body.size());
                    ++received;
                    peer.write(answer);
                }
            });
            request.url = urlOf(server);
            CurlHttpTransport session;
            QCOMPARE(told(exchange(session, request)), "answered");
            QCOMPARE(told(exchange(session, request)), hasBody ? "Io" : "answered");
            QCOMPARE(received, hasBody ? 2 : 3);
        }
    }

    void responseHeadersKeepTheirOrderAndInterimOnesAreDropped()
    {
        const LocalServer server([&](Peer &peer) {
            peer.readHead();
            peer.write("HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n" + ok("b", "X-b: 2\r\nx-A:  1 \r\nX-b: 3\r\n"));
        });
        const HttpHeaders expected = {{"X-b", "2"}, {"x-A", "1"}, {"X-b", "3"}, {"Content-Length", "1"}};
        QCOMPARE(exchange(server)->headers, expected);
    }

    void anAnswerIsDecodedWholeOrAnError_data()
    {
        const auto packed = [](const QByteArray &encoding, const QByteArray &body) {
            return ok(body, "Content-Encoding: " + encoding + "\r\n");
        };
        const QByteArray plain = "नमस्ते";
        const QByteArray most(1'000'000, 'x');
        const QByteArray gzip = compressed(most, 31);
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray tenBytes = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort";
        addRows<QByteArray, bool, QByteArray>({
            {"gzip", packed("gzip", compressed(plain, 31)), false, plain},
            {"deflate", packed("deflate", compressed(plain, 15)), false, plain},
            {"br", packed("br", QByteArray("\x8b\x08\x80", 3) + plain + '\x03'), false,
             plain}, // a meta-block of literals
            {"just the limit", packed("gzip", gzip), false, most},
            {"plainly too large", ok(most + 'x'), false, "TooLarge"},
            {"too large once decoded", packed("gzip", compressed(most + 'x', 31)), false, "TooLarge"},
            {"short of its length", tenBytes, false, "Truncated"},
            {"no last chunk", chunked + "3\r\nabc\r\n", false, "Truncated"},
            {"gzip with a hole", packed("gzip", gzip.left(30) + gzip.mid(50)), false, "Truncated"},
            {"endless headers", "HTTP/1.1 200 OK\r\n" + ("X-A: " + QByteArray(40, '0') + "\r\n").repeated(20'000),
             false, "TooLarge"},
            {"nothing", "", false, "Io"},
            {"reset", tenBytes, true, "Io"},
        });
    }
    void anAnswerIsDecodedWholeOrAnError()
    {
        const auto [answer, reset, result] = currentRow<QByteArray, bool, QByteArray>();
        const LocalServer server([&](Peer &peer) {
            peer.readHead();
            peer.write(answer);
            if (reset)
                peer.resetAtEnd();
        });
        HttpSessionConfiguration configuration = compressing();
        configuration.maximumBodyBytes = 1'000'000;
        QCOMPARE(told(exchange(server, configuration)), result);
    }

    void requestsThatCannotBeSentAreRefused_data()
    {
        const QString nobody = QStringLiteral("http://127.0.0.1:1/");
        addRows<QString, QByteArray, HttpHeaders, QByteArray>({
            {"another protocol", "ftp://127.0.0.1/", "GET", {}, "InvalidRequest"},
            {"a user name", "http://me:secret@127.0.0.1:1/", "GET", {}, "InvalidRequest"},
            {"method", nobody, "GET /x", {}, "InvalidRequest"},
            {"header name", nobody, "GET", {{"A:", "b"}}, "InvalidRequest"},
            {"header value", nobody, "GET", {{"A", "b\r\nC: d"}}, "InvalidRequest"},
            {"nobody listens", nobody, "GET", {}, "ConnectionRefused"},
            {"no such name", "http://nowhere.invalid/", "GET", {}, "HostNotFound"},
        });
    }
    void requestsThatCannotBeSentAreRefused()
    {
        const auto [url, method, headers, result] = currentRow<QString, QByteArray, HttpHeaders, QByteArray>();
        HttpRequest request = get(QUrl(url));
        request.method = method;
        request.headers = headers;
        CurlHttpTransport session;
        const Outcome outcome = exchange(session, request);
        QCOMPARE(told(outcome), result);
        QVERIFY(!outcome.error().message.contains(QLatin1String("secret")));
    }

    void theTimeLimitCountsWhileARequestWaitsForItsTurn()
    {
        const LocalServer server([&](Peer &peer) { peer.readHead(), peer.readHead(); });
        HttpSessionConfiguration configuration;
        configuration.maximumConnectionsPerHost = 1;
        CurlHttpTransport session(configuration);
        HttpRequest request = get(urlOf(server, QStringLiteral("/?token=secret")));
        request.timeout = 10min;
        session.send(request, [](const Outcome &) { qFatal("the first ends with its session"); });
        TRY_COMPARE(server.handshakeCount(), 1);
        request.timeout = 30ms;
        const Outcome second = exchange(session, request);
        QCOMPARE(told(second), "Timeout");
        QVERIFY(!second.error().message.contains(QLatin1String("secret")));
        QCOMPARE(server.connectionCount(), 1);
    }

    void sixtyRequestsShareFifteenConnections()
    {
        std::atomic<int> requests = 0;
        std::latch firstFifteen(15); // wait for each other: that many must come at the same time
        const LocalServer server([&](Peer &peer) {
            for (QByteArray head = peer.readHead(); !head.isEmpty(); head = peer.readHead()) {
                if (++requests <= 15)
                    firstFifteen.arrive_and_wait();
                peer.write(ok(head.mid(5, head.indexOf(" HTTP") - 5)));
            }
        });
        HttpSessionConfiguration configuration;
        configuration.maximumConnectionsPerHost = 15;
        CurlHttpTransport session(configuration);
        std::set<QByteArray> bodies;
        for (int i = 0; i < 60; ++i) {
            session.send(get(urlOf(server, QStringLiteral("/%1").arg(i))),
                         [&](const Outcome &outcome) { bodies.insert(*outcome->body); });
        }
        TRY_COMPARE(bodies.size(), 60U);
        QCOMPARE(server.connectionCount(), 15);
    }
};

template struct vynlex::InSuite<TestHttpTransport>;
template struct vynlex::InSuite<TestCurlHttpTransport>;

SUITE_MAIN(QCoreApplication)

#include "tst_http_transport.moc"
