#pragma once
// Generated song stores for the start-up and load benchmarks: each store holds 1000 songs of 4 verses, so 20
// stores make 80,000 verses and 5 make 20,000.

#include "store/uTxTar.h"

#include <memory>
#include <string>

constexpr int kKitSongsPerStore = 1000;
constexpr int kKitVersesPerSong = 4;

// Builds the stores through the model and saves them into folder (ending with "/"), ids given, so loading saves
// nothing back.
inline void MakeStores(const std::string &folder, int stores)
{
    uint32_t id = 0x20000;
    for (int k = 0; k < stores; ++k) {
        tKotet store;
        store.Name = "Énektár " + std::to_string(k);
        store.FileName = folder + "tar" + std::to_string(k) + ".lmr";
        for (int s = 0; s < kKitSongsPerStore; ++s) {
            auto song = std::make_unique<tVers>();
            song->Name = std::to_string(s + 1) + ". Áldjad, lelkem, az Urat";
            for (int v = 0; v < kKitVersesPerSong; ++v) {
                auto verse = std::make_unique<tVersszak>();
                verse->Name = std::to_string(v + 1) + ".";
                verse->SetId(id++);
                verse->Lines = {"\\GD;Áldjad, lelkem, az \\GA;Urat,", "és ne feledd el jó\\GG;téteményeit,",
                                "\\BŐ megbocsátja minden bűnödet,\\b", "meggyógyítja minden betegségedet."};
                song->AddVersszak(std::move(verse));
            }
            store.AddVers(std::move(song));
        }
        store.Save();
    }
}
