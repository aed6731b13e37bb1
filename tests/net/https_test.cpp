// HTTPS against servers on 127.0.0.1 with certificates made by openssl when the tests
// start: one trusted through SSL_CERT_FILE, and three that must be refused.
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "engine_fixture.h"
#include "lab_server.h"

namespace {

using vyr::test::EngineTest;
using vyr::test::LabServer;

QTemporaryDir* certs = nullptr;

std::string cert_path(const char* name) { return certs->filePath(name).toStdString(); }

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// A self-signed certificate for `name` (subject and alternative name) valid `days`.
bool make_cert(const QString& base, const QString& name, const QString& days) {
    return run("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", certs->filePath(base + ".key"), "-out", certs->filePath(base + ".pem"),
                           "-days", days, "-subj", "/CN=" + name, "-addext",
                           "subjectAltName=DNS:" + name + ",IP:127.0.0.1"});
}

// openssl req cannot date a certificate in the past: a small CA signs one with
// "openssl ca" and explicit dates.
bool make_expired() {
    const QString dir = certs->path();
    QFile conf(dir + "/ca.cnf");
    conf.open(QIODevice::WriteOnly);
    conf.write(("[ca]\ndefault_ca=lab\n[lab]\ndir=" + dir.toUtf8() +
                "\ndatabase=$dir/index.txt\nnew_certs_dir=$dir\nserial=$dir/serial\n"
                "default_md=sha256\npolicy=any\ncopy_extensions=copy\n[any]\ncommonName=supplied\n"));
    conf.close();
    QFile(dir + "/index.txt").open(QIODevice::WriteOnly);
    QFile serial(dir + "/serial");
    serial.open(QIODevice::WriteOnly);
    serial.write("01\n");
    serial.close();
    return run("openssl", {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                           dir + "/expired.key", "-out", dir + "/expired.csr", "-subj", "/CN=127.0.0.1", "-addext",
                           "subjectAltName=IP:127.0.0.1"}) &&
           run("openssl", {"ca", "-batch", "-config", dir + "/ca.cnf", "-selfsign", "-keyfile", dir + "/expired.key",
                           "-in", dir + "/expired.csr", "-out", dir + "/expired.pem", "-startdate", "20200101000000Z",
                           "-enddate", "20200201000000Z", "-notext"});
}

class HttpsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        certs = new QTemporaryDir;
        ASSERT_TRUE(make_cert("good", "localhost", "30"));
        ASSERT_TRUE(make_cert("wrongname", "elsewhere.example", "30"));
        ASSERT_TRUE(make_cert("untrusted", "localhost", "30"));
        ASSERT_TRUE(make_expired());
        // Trusted: every certificate but "untrusted", so the others fail for their own
        // fault (a name, a date) and not for want of trust.
        std::string bundle;
        for (const char* n : {"good.pem", "wrongname.pem", "expired.pem"}) bundle += vyr::test::file_bytes(cert_path(n));
        vyr::test::write_bytes(cert_path("trust.pem"), bundle);
        setenv("SSL_CERT_FILE", cert_path("trust.pem").c_str(), 1);
    }
    void TearDown() override { delete certs; }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new HttpsEnvironment);

constexpr const char* kHttps = R"(
event.go
  inet.open(agent)
  &len = inet.request.url(&url)
  &got = "="inet.read(65000)
  &text = "="inet.data.get()
  &connected = inet.connect.https(&server, , , , 3000)
  &len2 = inet.request.https(GET, "/file/page.txt")
  &text2 = "="inet.data.get()
  &got2 = "="inet.read(65000)
  &text3 = "="inet.data.get()
event.end
)";

struct CertCase {
    const char* name;
    const char* cert;
    const char* host;  // as the script names the server
    bool accepted;
};
void PrintTo(const CertCase& c, std::ostream* os) { *os << c.name; }

class Https : public EngineTest, public ::testing::WithParamInterface<CertCase> {};

TEST_P(Https, VerifiesTheCertificateAndTheName) {
    const CertCase& c = GetParam();
    QTemporaryDir root;
    vyr::test::write_bytes(root.filePath("page.txt").toStdString(), "secret page");
    LabServer lab("http_lab.py", {root.path(), "--tls", certs->filePath(QString(c.cert) + ".pem"),
                                  certs->filePath(QString(c.cert) + ".key")});
    const std::string server = std::string(c.host) + ":" + std::to_string(lab.port());
    start(kHttps);
    host_->engine.set_variable("url", "https://" + server + "/file/page.txt");
    host_->engine.set_variable("server", server);
    host_->engine.fire_event("go", false, -1, false);
    if (c.accepted) {
        EXPECT_EQ(var("len"), "11");
        EXPECT_EQ(var("text"), "=secret page");
        EXPECT_EQ(var("connected"), "1");
        EXPECT_EQ(var("len2"), "11");
        EXPECT_EQ(var("text2"), "=");  // emptied by the request
        EXPECT_EQ(var("text3"), "=secret page");
    } else {
        EXPECT_EQ(var("len"), "-1");
        EXPECT_EQ(var("got"), "=");
        EXPECT_EQ(var("connected"), "0");
        EXPECT_EQ(var("len2"), "0");
        EXPECT_EQ(var("got2"), "=");
    }
}

INSTANTIATE_TEST_SUITE_P(Certificates, Https, ::testing::Values(
    CertCase{"TrustedByName", "good", "localhost", true},
    CertCase{"TrustedByAddress", "good", "127.0.0.1", true},
    CertCase{"SelfSignedNotTrusted", "untrusted", "localhost", false},
    CertCase{"WrongName", "wrongname", "localhost", false},
    CertCase{"Expired", "expired", "127.0.0.1", false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
