#!/usr/bin/python3
"""What the programs say about their command line, what their man pages say
and what the bash completion offers must name the same commands and options;
and the completion, run in bash, completes commands, options and the profile
names of a real data folder.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

ARGS = None
OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*)")


def run(program, *arguments, stdin=None, env=None):
    return subprocess.run([program, *arguments], input=stdin, capture_output=True, text=True,
                          timeout=60, env=env, check=False)


def syntax_part(line):
    """A usage line without its description (after a gap of two spaces)."""
    return re.split(r"\s{2,}", line.strip())[0]


def command_of(syntax):
    """The command words at the start of a usage line: the lower-case words."""
    words = []
    for word in syntax.split():
        if not re.fullmatch(r"[a-z][a-z-]*", word):
            break
        words.append(word)
    return " ".join(words)


def help_commands(text):
    """{command: options} and the global options of a --help text."""
    lines = text.splitlines()
    global_options = set()
    commands = {}
    current = None
    for line in lines:
        if line.startswith(("Aufruf:", "       trelvo-")) and not line.strip().startswith("["):
            global_options |= set(OPTION.findall(line.replace("trelvo-cli", "")))
            current = None
        elif re.match(r"^  [a-z]", line):
            syntax = syntax_part(line)
            current = command_of(syntax)
            commands[current] = set(OPTION.findall(syntax))
        elif current and line.strip().startswith("["):
            # A usage line continued; the description is indented further.
            commands[current] |= set(OPTION.findall(syntax_part(line)))
        else:
            current = current if line.startswith("   ") else None
    return commands, global_options


def troff_text(line):
    """A macro line of a man page as the words it prints."""
    line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-")
    if line.startswith("."):
        parts = shlex.split(line)
        return "".join(parts[1:]) if parts[0] in (".BI", ".IB", ".BR", ".RB", ".IR", ".RI") \
            else " ".join(parts[1:])
    return line


def man_sections(path):
    """{section: [tag of each .TP]}."""
    sections = {}
    section = None
    lines = open(path, encoding="utf-8").read().splitlines()
    for index, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
            sections[section] = []
        elif line.startswith(".TP") and section and index + 1 < len(lines):
            sections[section].append(troff_text(lines[index + 1]))
    return sections


def man_commands(path):
    sections = man_sections(path)
    commands = {command_of(tag): set(OPTION.findall(tag)) for tag in sections.get("COMMANDS", [])}
    global_options = set()
    for tag in sections.get("OPTIONS", []):
        global_options |= set(OPTION.findall(tag))
    return commands, global_options


def completion_tables(path):
    """The completion's commands, its options per command and its global options."""
    text = open(path, encoding="utf-8").read()
    first_words = re.search(r'local commands="([^"]*)"', text).group(1).split()
    global_options = set(re.search(r'local globals="([^"]*)"', text).group(1).split())
    commands = {}
    for word in first_words:
        words = re.search(r"\n\s*" + word + r'\)\n\s*COMPREPLY=\(\$\(compgen -W "([^"]*)"', text)
        for sub in (words.group(1).split() if words else [""]):
            commands[(word + " " + sub).strip()] = set()
    for name, options in re.findall(r'\n\s*"?([a-z -]+?)"?\) options\+=" ([^"]*)"', text):
        commands[name] = set(options.split())
    return commands, global_options


class CliDocs(unittest.TestCase):
    def test_man_page_and_completion_agree_with_help(self):
        shown = run(ARGS.cli, "--help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        help_cmds, help_globals = help_commands(shown.stdout)
        self.assertIn("profile create", help_cmds)
        self.assertIn("--json", help_globals)
        self.assertEqual(help_cmds["vote"], {"--comment", "--option-comment", "--yes"})

        man_cmds, man_globals = man_commands(ARGS.cli_man)
        comp_cmds, comp_globals = completion_tables(ARGS.completion)
        for name, (commands, global_options) in {
                "man page": (man_cmds, man_globals),
                "completion": (comp_cmds, comp_globals)}.items():
            with self.subTest(name):
                self.assertEqual(sorted(commands), sorted(help_cmds))
                # The completion need not offer the short form of --help.
                self.assertEqual(help_globals - {"-h"} if name == "completion" else help_globals,
                                 global_options)
                for command, options in help_cmds.items():
                    self.assertEqual(commands.get(command), options, command)

    def test_client_man_page_names_the_client_options(self):
        if not ARGS.client:
            self.skipTest("built without the window client")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        shown = run(ARGS.client, "--help", env=env)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        _, help_options = help_commands(shown.stdout)
        help_options |= {o for line in shown.stdout.splitlines() if line.startswith("  -")
                         for o in OPTION.findall(syntax_part(line))}
        _, man_options = man_commands(ARGS.client_man)
        self.assertEqual(help_options, man_options)
        version = run(ARGS.client, "--version", env=env)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^trelvo-client \d+\.\d+\.\d+\n$")


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.TemporaryDirectory()
        made = run(ARGS.cli, "--data-dir", cls.data.name, "--password-stdin", "profile",
                   "create", "Anna Maier", stdin="ein langes Passwort\n")
        assert made.returncode == 0, made.stderr

    @classmethod
    def tearDownClass(cls):
        cls.data.cleanup()

    def complete(self, line):
        """What bash offers for the last word of `line`."""
        words = shlex.split(line) + ([""] if line.endswith(" ") else [])
        script = (
            "source /usr/share/bash-completion/bash_completion\n"
            f"source {shlex.quote(ARGS.completion)}\n"
            f"COMP_LINE={shlex.quote(line)}; COMP_POINT=${{#COMP_LINE}}\n"
            f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
            f"COMP_CWORD={len(words) - 1}\n"
            "_trelvo_cli trelvo-cli\n"
            'printf "%s\\n" "${COMPREPLY[@]}"\n')
        env = dict(os.environ, PATH=os.path.dirname(ARGS.cli) + ":" + os.environ["PATH"])
        done = subprocess.run(["bash", "--norc", "-c", script], capture_output=True, text=True,
                              timeout=60, env=env, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        return sorted(line for line in done.stdout.splitlines() if line)

    def test_completes_commands_options_and_profiles(self):
        cli = ARGS.cli
        data = self.data.name
        cases = [
            (f"{cli} pro", ["profile"]),
            (f"{cli} re", ["receipt", "receipts", "redeem", "register", "results"]),
            (f"{cli} profile ", ["create", "delete", "export", "import", "list"]),
            (f"{cli} receipt v", ["verify"]),
            (f"{cli} --js", ["--json"]),
            (f"{cli} vote a b c 1=yes --c", ["--comment"]),
            (f"{cli} events alpha --", sorted(["--data-dir", "--profile", "--password-stdin",
                                               "--json", "--help", "--version", "--group",
                                               "--open", "--closed", "--with-code"])),
            # Read from the data folder given on the line, without a password.
            (f"{cli} --data-dir {data} --profile An", ["Anna\\ Maier"]),
            # A new profile knows no servers yet; the completion does not wait.
            (f"{cli} --data-dir {data} connect ", []),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(self.complete(line), expected)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--cli-man", required=True)
    parser.add_argument("--completion", required=True)
    parser.add_argument("--client", default="")
    parser.add_argument("--client-man", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
