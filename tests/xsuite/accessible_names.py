#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists the focusable controls of one of Kadrix's windows, as assistive technology sees them over
AT-SPI, whose name is empty or only repeats what the control holds.

accessible_names.py CAPTION   prints one line per such control; exit status 0 when it ran (with or
without findings), 2 when the window could not be found.
"""
import sys
import time

import pyatspi

# Entries of tables, lists and menus are named by their texts, which is right for them.
ITEM_ROLES = {"table cell", "table column header", "table row header", "list item", "menu item",
              "tree item", "check menu item", "radio menu item", "separator"}


def text_of(accessible):
    """What a control holds: its text, or its value, or '' when it has neither."""
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        value = accessible.queryValue().currentValue
        return str(int(value)) if float(value).is_integer() else str(value)
    except NotImplementedError:
        return ""


def held(accessible):
    """The texts a control holds, its own and those of its editable parts."""
    texts = {text_of(accessible)}
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None and child.getRoleName() in ("text", "entry"):
            texts.add(text_of(child))
    return {t for t in texts if t}


def labels_of(accessible):
    """The names of the labels a control says it is labelled by (a label's buddy)."""
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    names.append(target.name)
    return names


def window(caption, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != "Kadrix":
                continue
            for j in range(app.childCount):
                top = app.getChildAtIndex(j)
                if top is not None and top.name == caption and top.getState().contains(pyatspi.STATE_SHOWING):
                    return top
        time.sleep(0.2)
    return None


def findings(top):
    found = []
    stack = [top]
    while stack:
        accessible = stack.pop()
        if accessible is None:
            continue
        role = accessible.getRoleName()
        if role in ITEM_ROLES:
            continue
        states = accessible.getState()
        if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
            # A drop-down's name is its current text on this platform, whatever it was given; its
            # label, through the labelled-by relation, is what a screen reader announces it by.
            values = held(accessible)
            own = [] if role == "combo box" else [accessible.name or ""]
            names = [n for n in own + labels_of(accessible) if n.strip() and n not in values]
            if not names:
                found.append("%s without a name of its own: %r" % (role, accessible.name or ""))
        for i in range(accessible.childCount):
            stack.append(accessible.getChildAtIndex(i))
    return found


def main():
    caption = sys.argv[1]
    top = window(caption)
    if top is None:
        shown = []
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Kadrix":
                shown += ["%s %r" % (app.getChildAtIndex(j).getRoleName(), app.getChildAtIndex(j).name)
                          for j in range(app.childCount)]
        print("no window %r over AT-SPI; the program shows: %s" % (caption, ", ".join(shown)))
        return 2
    for line in findings(top):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
