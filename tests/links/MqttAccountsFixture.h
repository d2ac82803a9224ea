#pragma once
// A real broker with the dynamic-security plugin, a loopback HTTPS server standing in for the maker's mail
// service, and the broker client with its account part pointed at both; the UI services answer from a script.

#include "core/uGlobals.h"
#include "links/uHttps.h"
#include "links/uMQTT_IO.h"
#include "links/uMQTT_IOAccounts.h"
#include "tests/links/LogCapture.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/MosquittoTestBroker.h"
#include "tests/support/ScriptedUiServices.h"

#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class MqttAccountsFixture : public ::testing::Test {
protected:
    MosquittoTestBroker broker;
    HttpsTestServer mail;
    tGlobals globals;
    uint64_t now = 1000000;
    tMQTT_IO io{globals};
    tMqttAccounts accounts{io, globals, [this] { return now; }};
    ScriptedUiScope scripted;
    ScriptedUiServices &ui = scripted.ui;

    MqttAccountsFixture()
    {
        LogCapture::Lines().clear();
        globals.SetMqttHost("127.0.0.1");
        globals.SetMqttPort(broker.Port());
        globals.SetMqttAdminU(MosquittoTestBroker::kAdmin);
        globals.SetMqttAdminP(tGlobals::ScrambleStr(MosquittoTestBroker::kAdminPsw));
        globals.SetWebService(mail.BaseUrl().toStdString());
        mail.Serve("/mqtt/sendmail.php", "SENT");
        accounts.Https().AddCaCertificates(mail.Ca());
        accounts.SetPause([](int) {});
        io.ClientId = 200001;
    }

    // Runs one operation of the broker client to its end; its last error.
    std::string Run(tMqttMode mode)
    {
        bool done = false;
        io.OnFinish = [&] { done = true; };
        io.Start(mode);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << "operation " << int(mode);
        io.OnFinish = nullptr;
        return io.LastError();
    }

    std::string Register(const std::string &name, const std::string &password, const std::string &email)
    {
        io.UserName = name;
        io.Password = password;
        io.Email = email;
        return Run(tMqttMode::Register);
    }

    // A login test with a client of its own; empty when the broker took the login.
    std::string Login(const std::string &name, const std::string &password)
    {
        tMQTT_IO probe(globals);
        probe.ClientId = 200099;
        probe.UserName = name;
        probe.Password = password;
        bool done = false;
        probe.OnFinish = [&] { done = true; };
        probe.Start(tMqttMode::TestLogin);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return probe.LastError();
    }

    // The value of one query key of the last mail request.
    std::string SentParam(const char *key) const
    {
        const QStringList requests = mail.Requests();
        if (requests.isEmpty())
            return {};
        const QString query = requests.last().section('?', 1);
        return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded).toStdString();
    }

    // The next input box is answered with the code just mailed.
    void AnswerWithMailedCode()
    {
        ui.inputAnswers.push_back([this] { return SentParam("msg"); });
    }

    std::vector<std::string> ShownTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage &m : ui.shown)
            texts.push_back(m.text);
        return texts;
    }
};
