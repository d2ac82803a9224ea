/*
 * Builds one store in its constructor and hands out raw pointers to its verses and to loose rows
 * that tests put into slide lists. The store and the owned vector keep every object alive, so
 * those pointers stay valid only as long as the fixture does, and a list holding them must be
 * destroyed first.
 */
#pragma once
// A small song store and a slide list with every row kind, shared by the list-control tests.

#include "store/uTxTar.h"

#include <memory>
#include <string>
#include <vector>

struct tDiaLstFixture {
    std::unique_ptr<tKotet> store = std::make_unique<tKotet>();
    // Rows that no song holds: each helper below that makes a separator, missing entry, picture,
    // text file, jump or free text adds one entry here.
    std::vector<std::unique_ptr<tTxBase>> owned;

    tDiaLstFixture()
    {
        store->Name = "Éneklő Egyház";
        store->ShortName = "ÉE";
        AddSong("12 Áldjon az Úr", {"1.", "2.", "3."});
        AddSong("130 Ünnepi ének", {"1.", "R"});
        // A song with no verses, so the store also holds an empty song.
        AddSong("Üres dal", {});
    }
    tVers *AddSong(const std::string &name, const std::vector<std::string> &verses)
    {
        tVers *song = store->AddVers(std::make_unique<tVers>(name));
        for (const std::string &v : verses) {
            auto verse = std::make_unique<tVersszak>();
            verse->Name = v;
            // Every verse gets the same two lines; only the first names its verse, so verses
            // differ by name alone.
            verse->Lines = {"Első sor " + v + " \\bszép\\B", "második sor"};
            song->AddVersszak(std::move(verse));
        }
        return song;
    }
    tVersszak *Verse(int song, int verse) const { return store->GetVers(song)->GetVersszak(verse); }
    // The raw pointer is taken before the move, and moving the unique_ptr into the vector leaves
    // the object where it is.
    template <typename T> T *Own(std::unique_ptr<T> item)
    {
        T *raw = item.get();
        owned.push_back(std::move(item));
        return raw;
    }
    tTxBase *Separator(const std::string &name) { return Own(std::make_unique<tTxSeparator>(name)); }
    tTxBase *Missing(const std::string &name) { return Own(std::make_unique<tTxHiba>(name)); }
    tTxBase *Picture(const std::string &path) { return Own(std::make_unique<tKep>(path)); }
    tTxBase *TextFile(const std::string &path) { return Own(std::make_unique<tText>(path)); }
    tTxGoto *Jump(const std::string &target, int repeat, int counter)
    {
        auto jump = std::make_unique<tTxGoto>(target);
        jump->RepeatCount = repeat;
        jump->JumpCounter = counter;
        return Own(std::move(jump));
    }
    tLiteral *FreeText(const std::string &name, std::vector<std::string> lines)
    {
        auto text = std::make_unique<tLiteral>();
        text->Name = name;
        text->Lines = std::move(lines);
        return Own(std::move(text));
    }
};
