#!/usr/bin/env python3
"""Writes data/demo-data-1000-votings.yaml: the demo server's data with one
event of many open votings (1,000 unless a count is given), for trying the
voting list at that size in the window and for its benchmark.

    tools/demo-server/make-large-event.py [COUNT]
"""
import pathlib
import sys

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
OUT = pathlib.Path(__file__).resolve().parent / "data" / "demo-data-1000-votings.yaml"

TOPICS = ["Beitragsordnung", "Geschäftsordnung", "Haushalt", "Satzung", "Jugendarbeit",
          "Vereinsheim", "Sportplatz", "Festausschuss", "Kassenprüfung", "Mitgliederwerbung"]
TYPES = [
    ("yes-no-rating", '[{id: "1", name: Annahme des Antrags}]'),
    ("consensus-10", '[{id: "1", name: Variante A}, {id: "2", name: Variante B}, '
                     '{id: "3", name: Variante C}]'),
    ("single-choice", '[{id: "1", name: Zustimmung}, {id: "2", name: Ablehnung}, '
                      '{id: "3", name: Vertagung}]'),
]


def voting(number):
    topic = TOPICS[number % len(TOPICS)]
    kind, options = TYPES[number % len(TYPES)]
    title = f"Antrag {number}: {topic}"
    if number % 3 == 0:
        # Long enough to wrap in the window.
        title += (" – Neufassung mit Übergangsregel für alle Mitglieder, die vor dem "
                  "Stichtag eingetreten sind, und Erläuterung des Vorstands")
    return (f'              - {{id: a{number:04d}, title: "{title}", status: open, type: {kind}, '
            f'client_data: {{short-description: "Vorschlag {number} – {topic}"}}, '
            f'options: {options}}}')


HEAD = f"""# Demo data of trelvo-demo-server with one event of {COUNT} open votings
# (beta, group "stadt", event "stadt/grossversammlung", short code
# grossversammlung.beta), for trying the voting list at that size:
#
#   make demo-server DEMO_SERVER_ARGS="--data tools/demo-server/data/demo-data-1000-votings.yaml --reset"
#
# Written by tools/demo-server/make-large-event.py; change that, not this.

seed: trelvo-demo-large

update:
  revision: 0.1.0r
  filename: trelvo-client-0.1.0.tar.gz
  dir: /downloads/linux

fresh_codes_per_event: 2

servers:
  - path: beta
    short_code: beta
    description: Bürgerforum Beta (ohne Registrierung)
    community: Das **Bürgerforum Beta** stimmt über sehr viele Anträge ab.
    verification: false
    groups:
      - id: stadt
        name: Bürgerforum Stadt
        events:
          - id: stadt/grossversammlung
            name: Große Versammlung
            date: 2025-09-20T10:00:00+02:00
            estimated_turnout: 500
            lot_codes: 8
            lot_code_rules:
              char_list: ABCDEFGHJKLMNPQRSTUVWXYZ23456789
              pattern: "#####-#####"
              crc_length: 1
              group_length: 5
              group_separator: "-"
            client_data:
              short-description: {COUNT} Anträge an einem Tag
              description: |
                ## Große Versammlung

                Über jeden Antrag wird einzeln abgestimmt.
            votings:
"""

OUT.write_text(HEAD + "\n".join(voting(n) for n in range(1, COUNT + 1)) + "\n",
               encoding="utf-8")
