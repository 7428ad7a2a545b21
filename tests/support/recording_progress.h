#pragma once
// A Progress for tests: records every caption and counts the pumps, and cancels at the k-th
// caption or the k-th pump (0: never).
#include <string>
#include <vector>

#include "core/base/progress.h"

namespace tamix::test {

class RecordingProgress : public Progress {
public:
    explicit RecordingProgress(int cancelAtCaption = 0, int cancelAtPump = 0)
        : m_cancelAtCaption(cancelAtCaption), m_cancelAtPump(cancelAtPump) {}
    bool caption(const std::string& text) override {
        captions.push_back(text);
        return static_cast<int>(captions.size()) != m_cancelAtCaption;
    }
    bool pump() override { return ++pumps != m_cancelAtPump; }

    std::vector<std::string> captions;
    int pumps = 0;

private:
    int m_cancelAtCaption;
    int m_cancelAtPump;
};

}  // namespace tamix::test
