// Writing and reading a large server answer: an event list of 1,000 events
// (about 1 MB of YAML), against the bare event parse of the YAML library.

#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"

#include <benchmark/benchmark.h>
#include <libfyaml.h>

#include <QString>

#include <cstring>
#include <string>

namespace {

// Builds one large answer tree on first use, writes it to text once, and lets the benchmarks share
// both. The write benchmarks serialise the tree in each iteration, while the read ones parse the
// text the writer made, so the reader is measured on the writer's own output. All of these report
// throughput against the UTF-8 size of that text, which makes their rates comparable with the bare
// libfyaml parse. The small-answer benchmark uses a fixed text of its own and reports time only.
std::string idOf(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// Ids stay unique across events only while n is below 10: event 12 with n = 1 gives "v121". Voting
// 0 is open and requires a comment, voting 1 is finished and does not.
Value votingMap(int event, int n) {
    Value options = Value::array();
    for (int o = 1; o <= 2; ++o) {
        options.push_back(
            Value{{"id", std::to_string(o)}, {"name", "Vorschlag " + std::to_string(o)}});
    }
    return Value{{"id", idOf("v", event * 10 + n)},
                 {"title", "Abstimmung " + std::to_string(n) + " über den Haushalt, Teil " +
                               std::to_string(event)},
                 {"status", n % 2 == 0 ? "open" : "finished"},
                 {"type", "consensus5"},
                 {"options", options},
                 {"comment_rules", Value{{"comment_required", n == 0}}}};
}

Value eventMap(int n) {
    const std::string description =
        "# Mitgliederversammlung " + std::to_string(n) +
        "\n\nDie **Versammlung** beschließt über den Haushalt und wählt den Vorstand.\n"
        "Unterlagen: https://vote.example.org/docs/" +
        std::to_string(n) + "\n\n- Punkt 1: Bericht\n- Punkt 2: Haushalt, \"Entwurf B\"\n";
    // This is YAML carried as a string inside the outer YAML, so its line breaks, colons and
    // dashes have to come through as plain text, not as structure.
    const std::string clientData =
        "data-rev: 3\ndescription: |\n  Kurzbeschreibung der "
        "Veranstaltung\nshort-description: Versammlung\n"
        "voting-sort-order:\n  - v2\n  - v1\n";
    Value votings = Value::array();
    // Even events get one voting and odd ones two, so the 1,000 events carry 1,500 votings.
    for (int v = 0; v < 1 + n % 2; ++v) {
        votings.push_back(votingMap(n, v));
    }
    return Value{{"id", idOf("e", n)},
                 {"name", "Mitgliederversammlung " + std::to_string(n) + " des Vereins"},
                 {"date", "2024-05-03T14:07:09+02:00"},
                 {"lot_code_deposited", n % 3 == 0},
                 {"estimated_turnout", 120 + n},
                 {"created_on", "2024-04-01T09:00:00+02:00"},
                 {"lot_code_rules", Value{{"length", 11}, {"groups", 3}, {"checksum", true}}},
                 {"voting_count", Value{{"idle", 0}, {"open", 1}, {"closed", 0}, {"finished", 1}}},
                 {"description", description},
                 {"client_data", clientData},
                 {"ratio", 0.25 + n},
                 {"open_votings", votings}};
}

const Value& answer() {
    // The static runs the lambda on the first call only; later calls return the same tree, so
    // building it is not repeated per iteration.
    static const Value map = [] {
        Value events = Value::array();
        for (int n = 0; n < 1000; ++n) {
            events.push_back(eventMap(n));
        }
        return Value{{"Message-Type", "event-list"},
                     {"Date", "2024-05-03T14:07:09+02:00"},
                     {"Events", events}};
    }();
    return map;
}

const std::string& answerText() {
    static const std::string text = YamlWriter::writeUtf8(answer());
    return text;
}

void BM_Write(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(YamlWriter::writeUtf8(answer()));
    }
    // The total covers all iterations: 200 runs over a 1 MB text count as 200 MB, from which the
    // library derives the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answerText().size()));
    state.counters["text_bytes"] = double(answerText().size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_WriteQString(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(YamlWriter::write(answer()));
    }
    // Counted in UTF-8 bytes although the result is a QString, so the rate can be set directly
    // against BM_Write.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answerText().size()));
}
BENCHMARK(BM_WriteQString)->Unit(benchmark::kMillisecond);

void BM_ToMap(benchmark::State& state) {
    // Converted ahead of the loop, which keeps the step from UTF-8 to QString out of the timing.
    const QString text = QString::fromStdString(answerText());
    for (auto _ : state) {
        const Value map = YamlConverter::toMap(text);
        // A reader that gave up early would look fast; the count marks such a run as failed.
        if (map["Events"].size() != 1000) {
            state.SkipWithError("the answer did not read back");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answerText().size()));
}
BENCHMARK(BM_ToMap)->Unit(benchmark::kMillisecond);

void BM_ToMapUtf8(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(YamlConverter::_toMap(answerText()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answerText().size()));
}
BENCHMARK(BM_ToMapUtf8)->Unit(benchmark::kMillisecond);

// The floor: the YAML library's own event parse, with scalar texts fetched
// but no values built.
void BM_LibfyamlEventsOnly(benchmark::State& state) {
    const std::string& text = answerText();
    for (auto _ : state) {
        fy_parse_cfg config{};
        config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2);
        fy_parser* parser = fy_parser_create(&config);
        // The parser reads from the given buffer, which must stay alive until the parser is
        // destroyed; the static text does.
        fy_parser_set_string(parser, text.data(), text.size());
        size_t scalars = 0;
        // A null event ends the loop. Each event belongs to the caller and goes back to the same
        // parser before that parser is destroyed.
        while (fy_event* event = fy_parser_parse(parser)) {
            if (event->type == FYET_SCALAR) {
                size_t length = 0;
                // The returned text belongs to the event's token, so it may be used only until the
                // event is freed.
                benchmark::DoNotOptimize(fy_token_get_text(event->scalar.value, &length));
                ++scalars;
            }
            fy_parser_event_free(parser, event);
        }
        fy_parser_destroy(parser);
        benchmark::DoNotOptimize(scalars);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LibfyamlEventsOnly)->Unit(benchmark::kMillisecond);

void BM_ToMapSmallAnswer(benchmark::State& state) {
    // With five short scalars, the fixed cost of a single parse weighs far more here than
    // throughput, hence the microseconds.
    const QString text = QStringLiteral(
        "Signature: "
        "'G4V7MvKawXrFSh/"
        "elM+6OfzYWVN+IIG9rxMl3YvJH0o3tm2ZwfTd+rVDlhDwI9eEoJK+qS+sVsK9qAWTxnaKCQ=='\n"
        "Message-Type: participant-details\nParticipant-Id: u1\nDate: 2026-01-15T08:00:00+00:00\n"
        "To: vote.example.org\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(YamlConverter::toMap(text));
    }
}
BENCHMARK(BM_ToMapSmallAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
