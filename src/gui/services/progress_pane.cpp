#include "gui/services/progress_pane.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "gui/services/caption_progress.h"

namespace tamix {

namespace {

// How far the caption says the work is: "... 25%" out of 100; in a strategy comparison,
// "... 40% (Av, 3 of 8)", the share of all eight agglomerations done. A caption that says
// neither shows a busy bar: "TAMIX: Iteration 3/1" counts the iterations on axis 1, whose
// number is not known in advance.
void setBar(QProgressBar& bar, const QString& caption) {
    static const QRegularExpression percent(QStringLiteral("(\\d+)%(?: \\(\\w+, (\\d+) of (\\d+)\\))?$"));
    if (const auto m = percent.match(caption); m.hasMatch()) {
        const int done = std::min(100, m.captured(1).toInt());
        const int part = m.captured(2).toInt();
        const int parts = m.captured(3).toInt();
        bar.setRange(0, 100);
        if (parts > 0 && part >= 1 && part <= parts) bar.setValue(((part - 1) * 100 + done) / parts);
        else bar.setValue(done);
    } else {
        bar.setRange(0, 0);
    }
}

}  // namespace

ProgressPane::ProgressPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressPane"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("progressCaption"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(160);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    m_cancel->setToolTip(QStringLiteral("Stop this computation (Esc in its window)"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_running.empty()) m_running.back().progress->cancel();
    });
    hide();
}

ProgressPane* ProgressPane::of(QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<ProgressPane*>() : nullptr;
}

void ProgressPane::show(CaptionProgress* progress, const QString& caption) {
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [progress](const Running& r) { return r.progress == progress; });
    if (it == m_running.end()) {
        m_running.push_back(Running{progress, caption});
    } else {
        it->caption = caption;
        // A computation that runs inside another's pump is the latest; one that reports while
        // an inner one runs is not shown over it.
        if (it + 1 != m_running.end()) return;
    }
    showTop();
}

void ProgressPane::remove(CaptionProgress* progress) {
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                   [progress](const Running& r) { return r.progress == progress; }),
                    m_running.end());
    showTop();
}

void ProgressPane::showTop() {
    if (m_running.empty()) {
        hide();
        return;
    }
    const QString& caption = m_running.back().caption;
    m_caption->setText(caption);
    setBar(*m_bar, caption);
    m_cancel->setEnabled(true);
    QWidget::show();
}

}  // namespace tamix
