"""Findings of a check: what is wrong, about which subject, with the message shown to people.

Each finding carries a kind (a short fixed word such as "isa" or "calls-out"), its subject (a
function, table or section) and a detail (such as the instruction-set extension), so that the
self-test compares findings as data rather than the wording of messages."""

from collections import namedtuple

Finding = namedtuple("Finding", "kind subject detail message group")


class Findings:
    """Errors fail the check, warnings are printed only. A finding may carry a group (such as
    "SSE3: SSSE3"); the report prints a count per group and the first few of each."""

    PER_GROUP = 12

    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, kind, subject, detail, msg, group=None):
        self.errors.append(Finding(kind, subject, detail, msg, group))

    def warn(self, kind, subject, detail, msg, group=None):
        self.warnings.append(Finding(kind, subject, detail, msg, group))

    def keys(self):
        """The errors as (kind, subject, detail)."""
        return {(e.kind, e.subject, e.detail) for e in self.errors}

    @classmethod
    def _print(cls, label, items):
        shown = {}
        for item in items:
            shown[item.group] = shown.get(item.group, 0) + 1
            if shown[item.group] <= cls.PER_GROUP:
                print("%s: %s" % (label, item.message))
        for group, n in sorted(shown.items(), key=lambda g: str(g[0])):
            if n > cls.PER_GROUP:
                print("%s: ... %d more of '%s'" % (label, n - cls.PER_GROUP, group))
        return shown

    def messages(self):
        return [e.message for e in self.errors]

    def report(self, what):
        self._print("warning", self.warnings)
        groups = self._print("FINDING", self.errors)
        if self.errors:
            summary = ", ".join("%s: %d" % (g, n) for g, n in sorted(groups.items(),
                                                                       key=lambda g: str(g[0]))
                                if g is not None)
            print("%s: FAILED, %d finding(s)%s" % (what, len(self.errors),
                                                   " (" + summary + ")" if summary else ""))
            return 1
        print("%s: ok" % what)
        return 0
