/*
 * Drives the broker's account operations as JSON command messages and keeps the account list built
 * from their answers. The constructor hooks the broker client. Once the answer topic is
 * subscribed, SendOperation sends the first command for the current mode. Each answer goes to
 * CommandResponse, which keeps only the elements whose correlation data matches the last message
 * sent and passes them to ProcessResponse. Follow-ups (detail batches, the client after its role,
 * moving a role and deleting the old name) are sent from there, and the operation ends with
 * m_accountError only when no follow-up is pending.
 */
#include "links/uMQTT_IOAccounts.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "links/uHttps.h"
#include "platform/uTickClock.h"
#include "platform/uUiServices.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

void Log(const std::string &text) { qDebug().noquote() << QString::fromStdString(text); }

// Lowers ASCII letters only: the bytes of multi-byte UTF-8 characters pass unchanged, so names
// compare case-insensitively only in their ASCII letters.
std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A value at a dotted path such as "data.client.roles".
QJsonValue At(const QJsonObject &object, const QString &path)
{
    QJsonValue value = object;
    // A missing key or a non-object along the path gives an undefined value, because toObject of a
    // non-object is empty. Callers test isArray or take toString, which then gives an empty
    // string.
    for (const QString &key : path.split('.'))
        value = value.toObject().value(key);
    return value;
}

// Sixteen hex digits from the system's random generator.
std::string RandomCorrelation()
{
    const quint64 n = QRandomGenerator::system()->generate64();
    char text[17];
    // %016llx pads with zeros, so the text is always sixteen digits plus the terminator, filling
    // the buffer exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n));
    return text;
}

std::string SixDigitCode()
{
    char text[7];
    // bounded gives 0 to 999999 and %06u pads with zeros, so 42 becomes "000042" and the code
    // always has six digits.
    std::snprintf(text, sizeof text, "%06u", QRandomGenerator::system()->bounded(1000000u));
    return text;
}

// The answer as the log shows it: e-mail addresses and descriptions of the accounts left out.
std::string RedactedAnswer(QJsonValue value)
{
    // Held in a std::function so the lambda can call itself. Arrays are rebuilt item by item, and
    // objects drop the two keys at any depth.
    const std::function<QJsonValue(const QJsonValue &)> redact = [&](const QJsonValue &v) -> QJsonValue {
        if (v.isArray()) {
            QJsonArray out;
            for (const QJsonValue &item : v.toArray())
                out.append(redact(item));
            return out;
        }
        if (!v.isObject())
            return v;
        QJsonObject out;
        const QJsonObject in = v.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            if (it.key() != "textname" && it.key() != "textdescription")
                out.insert(it.key(), redact(it.value()));
        return out;
    };
    return QJsonDocument(redact(value).toObject()).toJson(QJsonDocument::Compact).toStdString();
}

std::string AclFor(const std::string &userName)
{
    // The role's one ACL lets the client publish under its own topic subtree; the user name is
    // escaped inside the topic string.
    return "[{\"acltype\": \"publishClientSend\", \"topic\": " + tMqttAccounts::JsonString("Lumora/" + userName + "/#") +
           ", \"allow\": true}]";
}

std::string RolesOf(const std::string &roleName)
{
    // A roles array holding one role, as createClient and getClient answers use it.
    return "[{\"rolename\": " + tMqttAccounts::JsonString(roleName) + "}]";
}

} // namespace

// Without a clock, the steady tick clock gives milliseconds; a clock passed in drives
// VerifyEmail's mail gap and code lifetime instead.
tMqttAccounts::tMqttAccounts(tMQTT_IO &io, tGlobals &globals, tMqttClock clock)
    : m_io(io), m_globals(globals), m_clock(clock ? std::move(clock) : tMqttClock([] {
                                                  return SteadyTickClock().NowMs();
                                              }))
{
    // Both hooks capture this, so the destructor clears them before the object goes away.
    m_io.OnSubscribed = [this] { SendOperation(); };
    m_io.OnCommandAnswer = [this](const QByteArray &payload) { CommandResponse(payload); };
}

tMqttAccounts::~tMqttAccounts()
{
    m_io.OnSubscribed = nullptr;
    m_io.OnCommandAnswer = nullptr;
}

// ---- the account list

int tMqttAccounts::IndexOfUser(const std::string &name) const
{
    const std::string key = Lower(Trim(name));
    // Searching from the end makes the last of duplicate names win. Only the stored names are
    // lowered; they are not trimmed.
    for (int i = int(m_users.size()) - 1; i >= 0; --i)
        if (Lower(m_users[size_t(i)].UserName) == key)
            return i;
    return -1;
}

const tMqttUserRec *tMqttAccounts::FindUser(const std::string &name) const
{
    const int i = IndexOfUser(name);
    return i < 0 ? nullptr : &m_users[size_t(i)];
}

tMqttUserRec *tMqttAccounts::User(const std::string &name)
{
    const int i = IndexOfUser(name);
    return i < 0 ? nullptr : &m_users[size_t(i)];
}

std::string tMqttAccounts::MakeRoleName(const std::string &userName) const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string base = "s-";
    // For example, "ab.c" gives "s-ab2Ec". Each other byte, including every byte of a UTF-8
    // character, becomes two upper-case hex digits.
    for (const unsigned char c : userName) {
        if (IsAsciiAlnum(c)) {
            base += char(c);
        } else {
            base += hex[c >> 4];
            base += hex[c & 15];
        }
    }
    const auto taken = [this](const std::string &role) {
        for (const tMqttUserRec &user : m_users)
            if (user.RoleName == role)
                return true;
        return false;
    };
    std::string role = base;
    // The number follows without a separator: if "s-ab" is taken, "s-ab1" is tried, then "s-ab2".
    // Only the roles of m_users count.
    for (int n = 1; taken(role); ++n)
        role = base + std::to_string(n);
    return role;
}

// ---- the rules

std::string tMqttAccounts::CheckPassword(const std::string &password)
{
    // Lengths are in bytes, so "Ábcde1" counts seven and passes this check.
    if (password.size() <= 5)
        return "Legalább 6 karakterből álljon.";
    if (password.size() > 30)
        return "Ne legyen hosszabb, mint 30 karakter.";
    if (password.find('"') != std::string::npos)
        return "Technikai okokból nem tartalmazhat idézőjelet.";
    static const QString lowerAccents = QString::fromUtf8("áéíóöőúüű");
    static const QString upperAccents = QString::fromUtf8("ÁÉÍÓÖŐÚÜŰ");
    bool lower = false, upper = false, digit = false;
    for (const QChar c : QStr(password)) {
        // Each class needs just one character, and the accented sets count besides ASCII letters;
        // for example, "ábcdeF1" has all three classes.
        lower = lower || (c >= 'a' && c <= 'z') || lowerAccents.contains(c);
        upper = upper || (c >= 'A' && c <= 'Z') || upperAccents.contains(c);
        digit = digit || (c >= '0' && c <= '9');
    }
    // Only the first missing class is reported, in the order lower, upper, digit.
    if (!lower)
        return "Nincs benne kisbetű.";
    if (!upper)
        return "Nincs benne nagybetű.";
    if (!digit)
        return "Nincs benne szám.";
    return {};
}

std::string tMqttAccounts::CheckEmail(const std::string &address)
{
    // \A and \z: "$" would let a line break through at the end.
    static const QRegularExpression pattern(R"(\A[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,6}\z)",
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QStr(address)).hasMatch() ? std::string() : "Érvénytelen email formátum!";
}

std::string tMqttAccounts::EncodeDescription(const std::array<std::string, 10> &fields)
{
    std::string text;
    // Ten fields are joined by single bars. A bar inside a field is doubled, and quotes are
    // dropped.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += '|';
        const std::string field = Trim(fields[i]);
        // Without the space, the two bars around an empty field would form "||", which decodes as
        // an escaped bar.
        if (field.empty())
            text += ' ';
        for (const char c : field) {
            if (c == '|')
                text += "||";
            else if (c != '"')
                text += c;
        }
    }
    return text;
}

std::array<std::string, 10> tMqttAccounts::DecodeDescription(const std::string &text)
{
    std::array<std::string, 10> fields;
    size_t n = 0;
    std::string field;
    // A single bar ends a field and a doubled one adds a literal bar. Text past the tenth field is
    // dropped. For example, "a||b| |c" gives "a|b", "" and "c", and the other seven fields stay
    // empty.
    for (size_t i = 0; i < text.size() && n < fields.size(); ++i) {
        if (text[i] != '|') {
            field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '|') {
            field += '|';
            ++i;
        } else {
            fields[n++] = Trim(field);
            field.clear();
        }
    }
    // The last field has no bar after it, so it is stored here unless ten fields are already
    // filled.
    if (n < fields.size())
        fields[n] = Trim(field);
    return fields;
}

std::string tMqttAccounts::MaskEmail(const std::string &address)
{
    const size_t at = address.find('@');
    const size_t dot = address.rfind('.');
    // The address is split at the first @ and the last dot. A dot before the @ gives only "*@*".
    if (at == std::string::npos || dot == std::string::npos || dot < at)
        return "*@*";
    const std::string local = address.substr(0, at);
    const std::string domain = address.substr(at + 1, dot - at - 1);
    const std::string tail = address.substr(dot);
    if (local.size() <= 1 && domain.size() <= 1)
        return "*@*" + tail;
    const auto keepFirst = [](const std::string &part) {
        return part.empty() ? part : part.substr(0, 1) + std::string(part.size() - 1, '*');
    };
    return keepFirst(local) + "@" + keepFirst(domain) + tail;
}

// ---- commands

std::string tMqttAccounts::JsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[7];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string tMqttAccounts::CommandMessage(const std::vector<tCommand> &commands, const std::string &correlation,
                                          bool forLog)
{
    // Member values go in raw, so each must already be JSON text, as JsonString, AclFor and
    // RolesOf build it. Every command carries the same correlation, so the whole answer is matched
    // as one.
    std::string text = "{\"commands\": [";
    for (size_t i = 0; i < commands.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "{\"command\": " + JsonString(commands[i].Name);
        // The textname member holds the e-mail address, so the log copy leaves it out along with
        // the password.
        for (const auto &[key, value] : commands[i].Members)
            if (!forLog || (key != "password" && key != "textname"))
                text += ", " + JsonString(key) + ": " + value;
        text += ", \"correlationData\": " + JsonString(correlation) + "}";
    }
    return text + "]}";
}

void tMqttAccounts::SendCommand(const std::vector<tCommand> &commands)
{
    // Every PC logged in as the administrator hears every answer: only the one carrying this is ours.
    m_correlation = RandomCorrelation();
    // The log copy is built separately with forLog, so the password and address members are not
    // written by qDebug.
    Log("MQTT send cmd: " + CommandMessage(commands, m_correlation, true));
    m_io.SendControl(CommandMessage(commands, m_correlation, false));
}

// The operation's first command, once the answers are subscribed.
void tMqttAccounts::SendOperation()
{
    // The previous operation's error is cleared, so this operation ends with only its own errors.
    m_accountError.clear();
    const std::string user = JsonString(m_io.UserName);
    switch (m_io.Mode()) {
    case tMqttMode::ListUsers:
        SendCommand({{"listClients", {}}});
        break;
    case tMqttMode::Register:
        // The account comes only after its role stands, so that a refused role leaves nothing behind.
        m_newRole = MakeRoleName(m_io.UserName);
        SendCommand({{"createRole", {{"rolename", JsonString(m_newRole)}, {"acls", AclFor(m_io.UserName)}}}});
        break;
    case tMqttMode::SetPassword:
        SendCommand({{"setClientPassword", {{"username", user}, {"password", JsonString(m_io.Password)}}}});
        break;
    case tMqttMode::ChangeEmail:
        SendCommand({{"modifyClient", {{"username", user}, {"textname", JsonString(m_io.Email)}}}});
        break;
    case tMqttMode::Rename:
    case tMqttMode::Delete: {
        // Rename and delete need the account's role from the loaded list. A name missing from
        // m_users ends the operation here, and no message is sent.
        const tMqttUserRec *account = FindUser(m_io.UserName);
        if (!account) {
            m_io.EndOperation("Felhasználó nem található.");
            return;
        }
        if (m_io.Mode() == tMqttMode::Delete) {
            // Both commands go in one message. The role is deleted only when getClient found one
            // of the "s-" roles.
            std::vector<tCommand> commands{{"deleteClient", {{"username", user}}}};
            if (account->HasRole)
                commands.push_back({"deleteRole", {{"rolename", JsonString(account->RoleName)}}});
            SendCommand(commands);
            break;
        }
        // The new account alone first: when its name is taken, the old one stays as it was.
        m_oldName = account->UserName;
        // The copy keeps the old account's e-mail, profile and role. ClientCreated later points
        // the role at the new name and deletes the old account.
        tCommand create{"createClient",
                        {{"username", JsonString(m_io.NewUserName)},
                         {"password", JsonString(m_io.Password)},
                         {"textname", JsonString(account->Email)},
                         {"textdescription", JsonString(EncodeDescription(account->Profile))}}};
        if (account->HasRole)
            create.Members.push_back({"roles", RolesOf(account->RoleName)});
        SendCommand({create});
        break;
    }
    default:
        break;
    }
}

// Records are marked Fetched before sending, so the next call picks the following ones; it returns
// false once every record has been asked for. For example, 12 users take three messages of 5, 5
// and 2.
bool tMqttAccounts::GetClientsBatch()
{
    std::vector<tCommand> commands;
    for (tMqttUserRec &user : m_users) {
        if (commands.size() == size_t(kBatch))
            break;
        if (!user.Fetched) {
            user.Fetched = true;
            commands.push_back({"getClient", {{"username", JsonString(user.UserName)}}});
        }
    }
    if (commands.empty())
        return false;
    SendCommand(commands);
    return true;
}

// ---- answers

void tMqttAccounts::CommandResponse(const QByteArray &payload)
{
    // A payload that is not JSON, or lacks a responses array, yields a non-array value and is
    // handled as a broken answer.
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonValue responses = document.object().value("responses");
    if (!responses.isArray()) {
        Log("MQTT received cmd response: " + payload.toStdString());
        m_io.ReportError("Hibás input");
        // Within an operation, the operation ends with the error; otherwise the client is stopped.
        if (m_io.OperationPending())
            m_io.EndOperation("Hibás szerver válasz!");
        else
            m_io.Stop();
        return;
    }
    Log("MQTT received cmd response: " + RedactedAnswer(document.object()));
    // A follow-up sent on the way gets a correlation of its own; the rest of this answer keeps the old one.
    const std::string expected = m_correlation;
    // ours means some element matched. continuing means some element sent a follow-up; it is
    // passed on so later elements do not send another.
    bool ours = false, continuing = false;
    for (const QJsonValue &item : responses.toArray()) {
        const QJsonObject response = item.toObject();
        // An empty expected value means no command was sent, so nothing matches.
        if (expected.empty() || response.value("correlationData").toString().toStdString() != expected) {
            Log("MQTT: an answer to another command ignored");
            continue;
        }
        ours = true;
        // The || keeps continuing true once it is set, even when a later element returns false.
        continuing = ProcessResponse(response, continuing) || continuing;
    }
    // An answer meant only for others leaves the operation running. One that sent a follow-up
    // waits for that answer.
    if (!ours || continuing)
        return;
    m_io.EndOperation(m_accountError);
}

// One element of an answer; true when it sent a follow-up command.
bool tMqttAccounts::ProcessResponse(const QJsonObject &response, bool continuing)
{
    if (response.contains("error")) {
        const std::string text = response.value("error").toString().toStdString();
        Log("MQTT cmd error: " + text);
        // The text stays in m_accountError until the next operation starts. The operation ends
        // with it once no follow-up is pending.
        m_accountError = "Parancshiba: " + text;
        // A registration whose account was refused takes its new role away again.
        if (m_io.Mode() == tMqttMode::Register && Lower(response.value("command").toString().toStdString()) ==
                                                      "createclient") {
            // The deleteRole answer then matches no branch below and returns false. The operation
            // therefore ends with the createClient error still in m_accountError.
            SendCommand({{"deleteRole", {{"rolename", JsonString(m_newRole)}}}});
            return true;
        }
        return false;
    }
    if (!response.contains("command")) {
        Log("MQTT \"command\" not found!");
        m_accountError = "Hiányos válasz!";
        return false;
    }
    const std::string command = Lower(response.value("command").toString().toStdString());
    const tMqttMode mode = m_io.Mode();
    if (command == "listclients") {
        const QJsonValue clients = At(response, "data.clients");
        if (!clients.isArray()) {
            Log("MQTT \"data\" not found!");
            m_accountError = "Nincs adat!";
            return false;
        }
        // The list is rebuilt from names alone; details come later through getClient batches.
        m_users.clear();
        for (const QJsonValue &name : clients.toArray())
            m_users.push_back({name.toString().toStdString(), {}, {}, {}, false, false});
        // The !continuing check matters because a second SendCommand would replace m_correlation,
        // and the answer to the first would then be ignored.
        return !continuing && !m_users.empty() && GetClientsBatch();
    }
    if (command == "getclient") {
        const std::string name = At(response, "data.client.username").toString().toStdString();
        // Names are matched from the end with case counted. A name not in the list is appended as
        // a new record.
        auto it = std::find_if(m_users.rbegin(), m_users.rend(),
                               [&](const tMqttUserRec &user) { return user.UserName == name; });
        tMqttUserRec *user = it != m_users.rend() ? &*it : &m_users.emplace_back();
        user->UserName = name;
        user->Fetched = true;
        user->Email = At(response, "data.client.textname").toString().toStdString();
        user->Profile = DecodeDescription(At(response, "data.client.textdescription").toString().toStdString());
        // Only roles starting with "s-" count as the account's own; with several, the last one
        // wins.
        user->HasRole = false;
        for (const QJsonValue &role : At(response, "data.client.roles").toArray()) {
            const QJsonValue roleName = role.toObject().value("rolename");
            if (roleName.isString() && roleName.toString().startsWith("s-")) {
                user->HasRole = true;
                user->RoleName = roleName.toString().toStdString();
            }
        }
        return !continuing && GetClientsBatch();
    }
    // In a registration, the created role is followed by the account that uses it, so the role
    // answer alone never ends the operation.
    if (command == "createrole" && mode == tMqttMode::Register) {
        SendCommand({{"createClient",
                      {{"username", JsonString(m_io.UserName)},
                       {"password", JsonString(m_io.Password)},
                       {"textname", JsonString(m_io.Email)},
                       {"roles", RolesOf(m_newRole)}}}});
        return true;
    }
    // Registrations, the new account of a rename and e-mail changes all arrive here.
    if (command == "createclient" || command == "modifyclient")
        return ClientCreated();
    if (command == "deleteclient" && mode == tMqttMode::Delete) {
        // The removed record is replaced by the last one, so the list order changes. In a rename,
        // the deleteclient answer skips this branch and ends the operation.
        const int i = IndexOfUser(m_io.UserName);
        if (i >= 0) {
            m_users[size_t(i)] = m_users.back();
            m_users.pop_back();
        }
        // The broker client's fields for the deleted account are emptied.
        m_io.UserName.clear();
        m_io.Password.clear();
        m_io.Channel.clear();
        m_io.Email.clear();
    }
    return false;
}

// A created or modified account: the list follows. A rename goes on with moving the role and removing the old
// account.
bool tMqttAccounts::ClientCreated()
{
    const tMqttMode mode = m_io.Mode();
    // Any other mode is taken as a registration: the new account joins the list as fetched, with
    // the role from SendOperation.
    if (mode != tMqttMode::ChangeEmail && mode != tMqttMode::Rename) {
        m_users.push_back({m_io.UserName, m_io.Email, {}, m_newRole, true, true});
        return false;
    }
    // A rename finds the record under its old name, because the new one is not in the list yet.
    tMqttUserRec *user = User(mode == tMqttMode::Rename ? m_oldName : m_io.UserName);
    if (!user) {
        m_accountError = "A felhasználó nem található!";
        return false;
    }
    if (mode == tMqttMode::ChangeEmail) {
        user->Email = m_io.Email;
        return false;
    }
    // The record takes the new name before the follow-up, so AclFor builds the role's topic from
    // the new name.
    user->UserName = m_io.NewUserName;
    m_io.UserName = m_io.NewUserName;
    std::vector<tCommand> commands;
    if (user->HasRole)
        commands.push_back({"modifyRole", {{"rolename", JsonString(user->RoleName)}, {"acls", AclFor(user->UserName)}}});
    // The old account goes last in the same message, after the role has moved.
    commands.push_back({"deleteClient", {{"username", JsonString(m_oldName)}}});
    SendCommand(commands);
    return true;
}

// ---- e-mail verification

tHttpsClient &tMqttAccounts::Https()
{
    // The client is made on first use and kept for later verifications.
    if (!m_https)
        m_https = std::make_unique<tHttpsClient>();
    return *m_https;
}

void tMqttAccounts::Pause(int ms) const
{
    // A pause set by SetPause replaces the event-loop wait.
    if (m_pause) {
        m_pause(ms);
        return;
    }
    QEventLoop loop; // the broker client keeps running meanwhile
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool tMqttAccounts::VerifyEmail(tMqttVerify purpose, const std::string &name, const std::string &address)
{
    // The gap counts from the last mail the service confirmed, because failed sends never set
    // m_lastMail. For example, a mail at 10000 ms blocks new ones until 70000 ms.
    if (m_lastMail && m_clock() - *m_lastMail < kMailGapMs) {
        ErrorBox("Várjon egy percet újabb email küldése előtt!");
        return false;
    }
    const std::string code = SixDigitCode();
    // Address and name are percent-encoded; the code and the purpose number are digits and go in
    // as they are.
    const auto encode = [](const std::string &value) { return QString::fromLatin1(QUrl::toPercentEncoding(QStr(value))); };
    QUrl url(QStr(m_globals.GetWebService()) + "/mqtt/sendmail.php");
    url.setQuery("to=" + encode(address) + "&msg=" + QStr(code) + "&type=" + QString::number(int(purpose)) +
                     "&name=" + encode(name),
                 QUrl::StrictMode);
    const tHttpsResult answer = Https().Get(url);
    if (!answer.Ok()) {
        // The status text is preferred; without one, the client's error text explains the failure.
        const QString why = answer.StatusText.isEmpty() ? answer.Error : answer.StatusText;
        ErrorBox("Internet kapcsolat hiba! (" + std::to_string(answer.Status) + ") " + StdStr(why));
        return false;
    }
    // Only a body of SENT, with surrounding whitespace ignored, counts as sent.
    if (answer.Body.trimmed() != "SENT") {
        ErrorBox("Email küldési hiba! \r" + answer.Body.toStdString());
        return false;
    }
    // Both the mail gap and the code's lifetime count from this moment.
    const uint64_t sent = m_clock();
    m_lastMail = sent;

    const std::string caption = "Email üzenetet küldtünk " + MaskEmail(address) + " címre";
    for (int tries = 1;; ++tries) {
        const std::string typed =
            Trim(UiServices().InputBox(caption, "Kérem ellenőrizze a bejövő postáját!\rA kapott kódot másolja ide:", {}));
        // A blank answer ends the verification without success.
        if (typed.empty())
            return false;
        // Expiry is checked after typing, so a code sent at 0 and typed at 600001 ms fails even
        // when it is right.
        if (m_clock() - sent > kCodeLifeMs) {
            ErrorBox("A kód lejárt! Kérjen újat.");
            return false;
        }
        if (typed == code)
            return true;
        // A wrong code on the kCodeTries-th try ends the verification; before that, the user is
        // asked whether to retry.
        if (tries >= kCodeTries) {
            ErrorBox("Túl sok hibás kód! Kérjen újat.");
            return false;
        }
        Pause(kPauseMs);
        if (MsgBox("A kód nem egyezik! Újrapróbálja?", "Ellenőrzési hiba", MsgButtons::OkCancel) != MsgResult::Ok)
            return false;
        Pause(kPauseMs);
    }
}
