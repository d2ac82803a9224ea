#pragma once
// A link's events for a test or benchmark that looks only at the texts the link delivers: the others pass unheard.

#include "links/uNetBaseIO.h"

class tTextsOnlyEvents : public tNetIOEvents {
    void LinkStatusChanged(tNetIO &) override {}
    void LinkConnected(tNetIO &) override {}
    void LinkDisconnected(tNetIO &) override {}
    void StateReceived(tNetIO &, const tNetStateRec &) override {}
    void ScrSizeReceived(tNetIO &, const tScrSize &) override {}
    void AskSizeReceived(tNetIO &) override {}
    void PicReceived(tNetIO &, QIODevice &, const std::string &) override {}
    void BlankReceived(tNetIO &, QIODevice &, const std::string &) override {}
};
