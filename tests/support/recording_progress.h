#pragma once
// A Progress for tests: records every caption and counts the pumps. It cancels at the k-th
// caption or the k-th pump (counted from 1; 0: never), or at the first caption that reads a
// given text, and then refuses every later call too, as a user who pressed Cancel would.
//
//   RecordingProgress progress;            // never cancels
//   RecordingProgress atSecond(2);         // cancels at the second caption
//   RecordingProgress atPump(0, 4);        // cancels at the fourth pump
//   RecordingProgress atText("TAMIX: Iteration 1/1");
#include <string>
#include <utility>
#include <vector>

#include "core/base/progress.h"

namespace tamix::test {

class RecordingProgress : public Progress {
public:
    explicit RecordingProgress(int atCaption = 0, int atPump = 0) : cancelAtCaption(atCaption), cancelAtPump(atPump) {}
    explicit RecordingProgress(std::string atText) : cancelAtText(std::move(atText)) {}

    bool caption(const std::string& text) override {
        captions.push_back(text);
        if (static_cast<int>(captions.size()) == cancelAtCaption || (!cancelAtText.empty() && text == cancelAtText))
            cancelled = true;
        return !cancelled;
    }
    bool pump() override {
        if (++pumps == cancelAtPump) cancelled = true;
        return !cancelled;
    }

    std::vector<std::string> captions;
    int pumps = 0;
    int cancelAtCaption = 0;
    int cancelAtPump = 0;
    std::string cancelAtText;
    bool cancelled = false;
};

}  // namespace tamix::test
