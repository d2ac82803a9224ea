#pragma once
// A message sink for link tests: every delivered message as one line of text, in order.

#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QIODevice>
#include <functional>
#include <string>
#include <vector>

struct RecordingNetSink : tNetMessageSink {
    std::vector<std::string> events;
    std::vector<tNetStateRec> states;
    std::vector<QByteArray> pictures; // what each picture stream held
    // Runs after each message (a test may reset or feed the parser from inside a delivery).
    std::function<void()> during;

    void MarkConnected() override { events.push_back("connected"); }
    void OnState(const tNetStateRec &record) override
    {
        states.push_back(record);
        Add("state " + record.FontName);
    }
    void OnScrSize(const tScrSize &s) override
    {
        Add("scrsize " + std::to_string(s.Width) + "x" + std::to_string(s.Height) + (s.Chorus ? " chorus" : ""));
    }
    void OnPic(QIODevice &stream, const std::string &hint) override { Picture("pic", stream, hint); }
    void OnBlank(QIODevice &stream, const std::string &hint) override { Picture("blank", stream, hint); }
    void OnText(tLiteral &&text, std::string &&nextLine) override
    {
        std::string line = "text [" + nextLine + "] [" + text.Name + "]";
        for (const std::string_view l : text.Lines)
            line += " [" + std::string(l) + "]";
        Add(line);
    }
    void OnAskSize() override { Add("asksize"); }

    // The deliveries without the connected marks.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto &e : events)
            if (e != "connected")
                out.push_back(e);
        return out;
    }

private:
    void Add(const std::string &event)
    {
        events.push_back(event);
        if (during)
            during();
    }
    void Picture(const char *kind, QIODevice &stream, const std::string &hint)
    {
        pictures.push_back(stream.readAll());
        Add(std::string(kind) + " " + hint + " " + std::to_string(pictures.back().size()));
    }
};
