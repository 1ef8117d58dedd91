// Events and votings as a server sends them: the text is read as YAML; a map
// is taken as the body of event details (its "Event-Data", or else the map
// itself, as an event, and its "Votings" as votings) and as a voting; the
// entries of a list are taken as votings.

#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/yaml_converter.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void readVotings(const Value& list) {
    if (!list.is_array()) {
        return;
    }
    for (const Value& entry : list) {
        (void)Voting::fromMap(entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document =
        YamlConverter::_toMap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) {
        return 0;
    }
    if (document->is_array()) {
        readVotings(*document);
        return 0;
    }
    const auto eventData = document->find("Event-Data");
    if (const auto event =
            VotingEvent::fromMap(eventData == document->end() ? *document : *eventData);
        event.ok()) {
        (void)(*event)->_readDetails(*document);
        (*event)->_sortVotingList();
    }
    if (const auto votings = document->find("Votings"); votings != document->end()) {
        readVotings(*votings);
    }
    (void)Voting::fromMap(*document);
    return 0;
}
