// What showing a text costs a label as the text grows: a name at its field's limit against texts
// a thousand and thirty thousand times longer (as a damaged or hostile file could hold). Laying
// out, measuring and painting must cost the same for all, since only what fits is measured.
//
//   pdv_text_label_bench   (QT_QPA_PLATFORM=offscreen) the times per size; the ratio to the
//                          first size is the figure to watch, and it should stay near 1.
#include "common/text_limits.h"
#include "ui/common/user_text_label.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QString textOf(qsizetype length) {
    QString text = QStringLiteral("Bolo de cenoura com cobertura de chocolate ").repeated(length / 43 + 1);
    text.truncate(length);
    return text;
}

void showLabel(benchmark::State& state, UserTextLabel::Fit fit) {
    const QString text = textOf(state.range(0));
    QImage canvas(420, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        UserTextLabel label(text, fit);
        label.resize(400, fit == UserTextLabel::Fit::wrap ? 200 : 24);
        benchmark::DoNotOptimize(label.sizeHint());
        benchmark::DoNotOptimize(label.minimumSizeHint());
        benchmark::DoNotOptimize(label.heightForWidth(400));
        benchmark::DoNotOptimize(label.isElided());
        label.render(&canvas);
    }
}

void elided(benchmark::State& state) {
    showLabel(state, UserTextLabel::Fit::elide);
}
void wrapped(benchmark::State& state) {
    showLabel(state, UserTextLabel::Fit::wrap);
}

BENCHMARK(elided)->Arg(TextLimit::name)->Arg(TextLimit::name * 1000)->Arg(5'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(wrapped)->Arg(TextLimit::name)->Arg(TextLimit::name * 1000)->Arg(5'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
