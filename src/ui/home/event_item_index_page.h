#pragma once
// One row of "Meine Veranstaltungen" on the home screen: the event's name,
// its short description, where it lives, and how many open votings still
// wait for this account's vote. Tapping it opens the event's votings.

#include "controllers/home/index_controller.h"

#include <QWidget>

class ReadMoreText;

class EventItemIndexPage {
public:
    // The open votings of the entry's event that its account voted in.
    [[nodiscard]] static int openVotedCount(const EventObj& entry);
    // The row for `entry`, or the text "Fehler beim Abruf des Events" when
    // it cannot be built. `description` receives the row's expandable
    // description, if it has one.
    [[nodiscard]] static QWidget* build(const EventObj& entry, IndexController* index,
                                        ReadMoreText** description = nullptr);
};
