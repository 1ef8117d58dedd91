// Cost of reading an event details answer with many votings: the YAML text
// into a map, and the map into the event model (votings, options, rules,
// results and every inner client data text).
#include "core/objects/voting_event.h"
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"

#include <benchmark/benchmark.h>

namespace {

// An answer as a server sends it for an event with `votings` votings of four
// options each; half of them finished with results, all with comment rules
// and client data.
QString detailsAnswer(int votings) {
    QString text = QStringLiteral(R"(Message-Type: event-details
Event-Data:
  id: e1
  name: Jahresversammlung
  date: "2026-03-01T10:00:00+00:00"
  lot_code_deposited: false
  lot_code_rules: {char_list: ABCDEFGHJKLMNPQRSTUVWXYZ23456789, crc_length: 1, pattern: "####-####"}
  client_data: |
    description: "Die **Versammlung** des Jahres."
    short-description: Versammlung
    data-rev: 4
    voting-sort-order: [v199, v5, v17]
Participants: {lots_created: 500, lots_redeemed: 321, keys_submitted: 320}
Votings:
)");
    for (int i = 0; i < votings; ++i) {
        const bool finished = i % 2 == 1;
        text += QStringLiteral(R"(  - id: v%1
    title: "Abstimmung %1: Haushalt und Beitrag"
    status: %2
    type: consensus-10
    period_start: 2026-03-01T10:00:00Z
    period_end: 2026-03-08T10:00:00Z
    client_data: "description: |\n  Erläuterung zur Abstimmung %1 mit einem längeren Text.\nshort-description: Kurz %1\n"
    comment_rules: {acceptance: 3, max_length: 500, mandate_type: 2, mandate_values: [0, 1]}
    options:
      - {id: 1, name: Vorschlag A, client_data: "description: Variante A"}
      - {id: 2, name: Vorschlag B}
      - {id: 3, name: Vorschlag C}
      - {id: 4, name: Vorschlag D}
)")
                    .arg(i)
                    .arg(finished ? QStringLiteral("finished") : QStringLiteral("open"));
        if (finished) {
            text += QStringLiteral(R"(    voting_result:
      participants: 320
      invalid: 2
      options:
        "option:1": {"vote:0": 40, "vote:5": 100, "vote:10": 150, "vote:-100": 28}
        "option:2": {"vote:0": 80, "vote:5": 90, "vote:10": 120, "vote:-100": 28}
        "option:3": {"vote:0": 10, "vote:5": 200, "vote:10": 80, "vote:-100": 28}
        "option:4": {"vote:0": 150, "vote:5": 100, "vote:10": 40, "vote:-100": 28}
)");
        }
    }
    return text;
}

// Console output is not what is measured.
void quietLog() {
    Log::setSink([](const QByteArray&) {});
}

void eventDetailsTextToModel(benchmark::State& state) {
    quietLog();
    const QString text = detailsAnswer(int(state.range(0)));
    for (auto _ : state) {
        auto event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
        const auto body = YamlConverter::_toMap(text);
        const Status read = event->_readDetails(*body);
        if (!read) {
            state.SkipWithError(read.error().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(event->votings.data());
    }
    state.counters["answer_KiB"] = double(text.toUtf8().size()) / 1024.0;
}
BENCHMARK(eventDetailsTextToModel)->Arg(200)->Unit(benchmark::kMillisecond);

void eventDetailsTextToMap(benchmark::State& state) {
    quietLog();
    const QString text = detailsAnswer(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(YamlConverter::_toMap(text));
    }
}
BENCHMARK(eventDetailsTextToMap)->Arg(200)->Unit(benchmark::kMillisecond);

void eventDetailsMapToModel(benchmark::State& state) {
    quietLog();
    const Value body = *YamlConverter::_toMap(detailsAnswer(int(state.range(0))));
    for (auto _ : state) {
        auto event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
        const Status read = event->_readDetails(body);
        benchmark::DoNotOptimize(read.ok());
    }
}
BENCHMARK(eventDetailsMapToModel)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
