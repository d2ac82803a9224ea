#pragma once
// The internet accounts: accounts of the broker itself, managed through its dynamic-security plugin. The broker
// client runs each account operation; this part sends its JSON commands, reads the answers into the account list,
// checks names, passwords and e-mail addresses, and verifies an e-mail address with a code sent by mail.

#include "links/uMQTT_IO.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QJsonObject;
class tGlobals;
class tHttpsClient;

// One account as the program knows it. The e-mail addresses of other users stay in memory: never shown or logged.
struct tMqttUserRec {
    std::string UserName;
    std::string Email; // the account's text name at the broker
    std::array<std::string, 10> Profile; // the account's text description at the broker
    std::string RoleName;
    bool Fetched = false; // its details have been asked for
    bool HasRole = false; // an own role ("s-...") is known
};
using tMqttUserArray = std::vector<tMqttUserRec>;

// What a verification code is mailed for; the numbers go to the mail service.
enum class tMqttVerify : int32_t { Register = 0, LostPassword = 1, ChangeEmail = 2, Rename = 3, Delete = 4 };

class tMqttAccounts {
public:
    static constexpr int kBatch = 5;                // getClient commands in one message at most
    static constexpr uint64_t kMailGapMs = 60000;   // between two verification mails
    static constexpr uint64_t kCodeLifeMs = 600000; // a code is valid this long after its mail
    static constexpr int kCodeTries = 5;
    static constexpr int kPauseMs = 200;

    // Answers the broker client's account operations from now on, until destroyed.
    tMqttAccounts(tMQTT_IO &io, tGlobals &globals, tMqttClock clock = {});
    ~tMqttAccounts();
    tMqttAccounts(const tMqttAccounts &) = delete;
    tMqttAccounts &operator=(const tMqttAccounts &) = delete;

    tMQTT_IO &Io() { return m_io; }
    const tGlobals &Globals() const { return m_globals; }
    const tMqttUserArray &Users() const { return m_users; }
    // By name, trimmed and ignoring letter case, searched from the last record: its index (-1) or the record (none).
    int IndexOfUser(const std::string &name) const;
    const tMqttUserRec *FindUser(const std::string &name) const;
    // "s-" and the name with every byte but an ASCII letter or digit as two hex digits; a number is appended
    // while an account of the list already has that role.
    std::string MakeRoleName(const std::string &userName) const;

    // The account rules: empty when allowed, else the reason (the user-name rule is the broker client's own).
    static std::string CheckPassword(const std::string &password);
    static std::string CheckEmail(const std::string &address);
    // The profile fields as the broker's text description and back.
    static std::string EncodeDescription(const std::array<std::string, 10> &fields);
    static std::array<std::string, 10> DecodeDescription(const std::string &text);
    // The address as a verification shows it: "k****@g****.com".
    static std::string MaskEmail(const std::string &address);

    // Mails a six-digit code to the address through the maker's web service and asks for it; true when the user
    // typed it in time. Failures are shown in error boxes.
    bool VerifyEmail(tMqttVerify purpose, const std::string &name, const std::string &address);
    // The HTTPS client of the verification (tests trust their own authority through it).
    tHttpsClient &Https();
    // A short pause between the verification's boxes; tests make it nothing.
    void SetPause(std::function<void(int)> pause) { m_pause = std::move(pause); }
    void Pause(int ms) const;

    // One command object of a message: its name and members with their values already written as JSON.
    struct tCommand {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Members;
    };
    // The message text with the correlation data in every command; forLog leaves passwords and e-mail out.
    static std::string CommandMessage(const std::vector<tCommand> &commands, const std::string &correlation,
                                      bool forLog);
    // A JSON string with quotes, backslashes and control characters escaped.
    static std::string JsonString(const std::string &text);

private:
    void SendOperation();
    void SendCommand(const std::vector<tCommand> &commands);
    bool GetClientsBatch();
    void CommandResponse(const QByteArray &payload);
    bool ProcessResponse(const QJsonObject &response, bool continuing);
    bool ClientCreated();
    tMqttUserRec *User(const std::string &name);

    tMQTT_IO &m_io;
    tGlobals &m_globals;
    tMqttClock m_clock;
    std::function<void(int)> m_pause;
    std::unique_ptr<tHttpsClient> m_https;
    tMqttUserArray m_users;
    std::string m_correlation; // of the message whose answer is awaited
    std::string m_newRole;     // of a registration
    std::string m_oldName;     // of a rename
    std::string m_accountError; // what the operation's answers reported so far
    std::optional<uint64_t> m_lastMail;
};
