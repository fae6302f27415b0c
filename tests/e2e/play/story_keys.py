#!/usr/bin/env python3
"""The keys a player presses through Aurel's evening, from the shipped thoughts and
movements files alone: for each thought (from a chapter on) one line

    INDEX CHAPTER PAUSE WAITFOR STEPS...

where PAUSE is the thought's pause before its line (seconds), WAITFOR is the gesture the thought waits for ("-" for none) and STEPS lead there
from where Aurel stands after the thoughts before it: a key ("g"), or "+SECONDS" while a
timed gesture carries him on by itself. The way is the shortest over the gestures'
links whose story variables allow them, as the thoughts and the gestures set them.

    story_keys.py THOUGHTS.xml MOVEMENTS.xml [FIRST CHAPTER]
"""
import sys
import xml.etree.ElementTree as ET
from collections import deque


def load(thoughts_path, movements_path):
    gestures = {}
    for g in ET.parse(movements_path).getroot().findall("gesture"):
        timer = g.find("timer")
        gestures[g.get("name")] = {
            "key": g.get("key"),
            "links": [(l.get("name"), l.get("copy")) for l in g.findall("link")],
            "rules": [v.attrib for v in g.findall("variable")],
            "timer": (float(timer.get("duration")), timer.get("default")) if timer is not None else None,
        }
    raw = {name: g["links"] for name, g in gestures.items()}
    for g in gestures.values():  # a copied link list is the other gesture's own
        g["links"] = [n for name, copy in g["links"]
                      for n in ([m for m, _ in raw[copy]] if copy else [name])]
    thoughts = []
    for t in ET.parse(thoughts_path).getroot().findall("Thought"):
        chapter = t.find("Chapter")
        special = t.find("Special")
        pause = t.find("Pause")
        entry = {"chapter": chapter.get("name") if chapter is not None else None,
                 "pause": pause.get("time") if pause is not None else "0",
                 "variables": {}, "wait": None, "force": None}
        if special is not None:
            for x in special:
                if x.tag == "Variable":
                    entry["variables"][x.get("name")] = int(x.get("to"))
                elif x.tag == "WaitFor":
                    entry["wait"] = x.get("action")
                elif x.tag == "ForceDo":
                    entry["force"] = x.get("action")
        thoughts.append(entry)
    return gestures, thoughts


def allowed(gesture, variables):
    for rule in gesture["rules"]:
        value = variables.get(rule["name"], 0)
        for op, test in (("equals", lambda v, r: v == r), ("notequals", lambda v, r: v != r),
                         ("largerthan", lambda v, r: v > r), ("smallerthan", lambda v, r: v < r)):
            if op in rule and not test(value, int(rule[op])):
                return False
    return True


def enter(gesture, variables):
    variables = dict(variables)
    for rule in gesture["rules"]:
        if "set" in rule:
            variables[rule["name"]] = int(rule["set"])
    return variables


def settle(gestures, current, variables):
    """Where the timers carry Aurel once the player lets him be."""
    seen = set()
    while gestures[current]["timer"] and current not in seen:
        seen.add(current)
        current = gestures[current]["timer"][1]
        variables = enter(gestures[current], variables)
    return current, variables


def way(gestures, current, variables, goal):
    start = (current, tuple(sorted(variables.items())))
    pending = deque([(current, variables, [])])
    seen = {start}
    while pending:
        name, values, steps = pending.popleft()
        if name == goal and steps:
            return steps, values
        g = gestures[name]
        nexts = [(n, n_key) for n in g["links"] if allowed(gestures[n], values)
                 for n_key in [gestures[n]["key"]]]
        if g["timer"]:
            nexts.append((g["timer"][1], "+%g" % (g["timer"][0] + 1)))
        for n, step in nexts:
            v = enter(gestures[n], values)
            state = (n, tuple(sorted(v.items())))
            if state in seen:
                continue
            seen.add(state)
            pending.append((n, v, steps + [step]))
    return None, variables


def main():
    gestures, thoughts = load(sys.argv[1], sys.argv[2])
    first = sys.argv[3] if len(sys.argv) > 3 else "Start"
    started = False
    current, variables = "SitStill", {}
    chapter = "-"
    for index, t in enumerate(thoughts):
        if t["chapter"]:
            chapter = t["chapter"]
            started = started or chapter == first
        if not started:
            continue
        variables.update(t["variables"])
        if t["force"]:
            current = t["force"]
        steps = []
        if t["wait"]:
            steps, after = way(gestures, current, variables, t["wait"])
            if steps is None:
                sys.exit("thought %d waits for %s, out of reach from %s" % (index, t["wait"], current))
            current, variables = settle(gestures, t["wait"], after)
        print(index, chapter, t["pause"], t["wait"] or "-", *steps)


if __name__ == "__main__":
    main()
