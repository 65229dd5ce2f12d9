"""The keyword input as text: an input split into its datasets and cases, a dataset's
tokens as the engine's reader splits them, and the lines of a case written again (the
command's recovery writes its runs' inputs from them). This is the package's one reader
of the keyword language, and it reads only the shape of the text: which dataset a line
belongs to, which numbers follow which label, which reactants a reac dataset names.
What a label means (which list of the problem it fills, in which unit) is the engine's
to say: the recovery asks the engine's own reader for that.

As the engine reads a line: a blank line, a line whose only character is in its first
column, and a line whose first character is "!" or "#" are comments; a dataset starts
on a line whose first four characters are a keyword (compared as written, so "Reac"
starts none), "end" on its first three.
"""

from __future__ import annotations

from collections.abc import Iterable, Iterator, Sequence

KEYWORDS = ("ther", "tran", "prob", "reac", "outp", "omit", "only", "inse")
LIBRARY_KEYWORDS = ("ther", "tran")  # their lines are library text, not datasets
WIDTH = 120  # the columns a written line fills before it goes on to the next one

Dataset = list  # [keyword, [its lines]]: the keyword's line first, then its continuations


def is_comment(line: str) -> bool:
    """True for a line the engine's reader passes over."""
    text = line.rstrip(" \t")
    return len(text) <= 1 or text.lstrip(" \t")[0] in "!#"


def keyword_of(line: str) -> str | None:
    """The keyword that starts a dataset on this line ("end" for any end...), else None."""
    if is_comment(line):
        return None
    word = line.lstrip(" \t")[:4]
    if word[:3] == "end":
        return "end"
    return word if word in KEYWORDS else None


def datasets(lines: Iterable[str]) -> Iterator[Dataset]:
    """The datasets of an input in their order, each as [keyword, lines] (end datasets
    too); the library text after a ther or tran line is that dataset's lines. Lines
    before the first dataset are left out."""
    current: Dataset | None = None
    for line in lines:
        key = keyword_of(line)
        if key:
            if current is not None:
                yield current
            current = [key, [line]]
        elif current is not None and (current[0] in LIBRARY_KEYWORDS or not is_comment(line)):
            current[1].append(line)
    if current is not None:
        yield current


def split_cases(lines: Iterable[str]) -> list[list[Dataset]] | None:
    """The cases of an input, each as its list of datasets (keyword, lines), the end
    dataset left out; None when the input compiles a library (its data lines are no
    datasets). Datasets after the last end belong to no case."""
    cases: list[list[Dataset]] = []
    case: list[Dataset] = []
    for dataset in datasets(lines):
        if dataset[0] in LIBRARY_KEYWORDS:
            return None
        if dataset[0] == "end":
            cases.append(case)
            case = []
        else:
            case.append(dataset)
    return cases


def after_keyword(line: str) -> str:
    """A keyword line's text after its keyword: the keyword's word runs from its first
    character to the first blank or '=' after its fourth."""
    text = line.lstrip(" \t")[4:]
    ends = [k for k in (text.find(" "), text.find("\t"), text.find("=")) if k >= 0]
    return text[min(ends) + 1:] if ends else ""


def dataset_text(lines: Sequence[str]) -> str:
    """The text of a dataset after its keyword, its lines joined."""
    return " ".join([after_keyword(lines[0]), *lines[1:]])


def tokens(text: str) -> list[tuple[str, bool]]:
    """The tokens of a dataset's text, as the engine's reader splits them: (text,
    is_number). A token is a number when it starts with a digit, a sign or a point; "="
    ends a label and "," ends a number, else both belong to the token ("t,k" is one
    label)."""
    out: list[tuple[str, bool]] = []
    cur, number = "", False
    for ch in text:
        ends = ch in " \t" or (ch == "=" and (not cur or not number)) or (ch == "," and (not cur or number))
        if ends:
            if cur:
                out.append((cur, number))
            cur = ""
            continue
        if not cur:
            number = ch in "+-." or ch.isdigit()
        cur += ch
    if cur:
        out.append((cur, number))
    return out


def problem_groups(lines: Sequence[str]) -> list[list]:
    """The labels of a prob dataset, each with the numbers that follow it, as
    [label, [numbers as written]] in their order (numbers before the first label belong to
    none and are left out)."""
    groups: list[list] = []
    for tok, is_number in tokens(dataset_text(lines)):
        if is_number and groups:
            groups[-1][1].append(tok)
        elif not is_number:
            groups.append([tok, []])
    return groups


def problem_lines(groups: Sequence[Sequence]) -> list[str]:
    """A prob dataset's lines for [label, [numbers]] groups (a case label with the name
    after it kept together), going on to further lines when a line is full."""
    parts: list[list[str]] = []  # each part: its first piece, then further pieces
    k = 0
    while k < len(groups):
        label, numbers = groups[k]
        if numbers:
            parts.append([f"{label}={numbers[0]}", *(f",{n}" for n in numbers[1:])])
        elif label.startswith("case") and k + 1 < len(groups) and not groups[k + 1][1]:
            parts.append([f"{label}={groups[k + 1][0]}"])
            k += 1
        else:
            parts.append([label])
        k += 1
    lines, line = [], "prob"
    for part in parts:
        text = "".join(part)
        if len(line) + 1 + len(text) > WIDTH and line.strip():
            lines.append(line)
            line = "   "
        if len(line) + 1 + len(text) <= WIDTH:
            line += " " + text
            continue
        # a list longer than a line: its numbers go on on the next lines (a number
        # belongs to the label before it, on whichever line it stands)
        line += " " + part[0]
        for piece in part[1:]:
            if len(line) + len(piece) > WIDTH:
                lines.append(line)
                line = "    " + piece.lstrip(",")
            else:
                line += piece
    lines.append(line)
    return lines


def case_lines(datasets: Iterable[Dataset], inserts: Sequence[str] = (), prob: Sequence[str] | None = None) -> list[str]:
    """The lines of one case: its datasets (the prob dataset replaced by prob when given),
    the insert dataset holding its own names and the inserts, and end."""
    names: list[str] = []
    out: list[str] = []
    for key, lines in datasets:
        if key == "inse":
            names += dataset_text(lines).split()
            continue
        if key == "prob" and prob is not None:
            out += prob
            continue
        out += lines
    names += [n for n in inserts if n not in names]
    if names:
        out.append("insert " + " ".join(names))
    out.append("end")
    return out


def reactants(lines: Iterable[str]) -> list[tuple[str, bool]]:
    """The reactants the reac datasets of an input name, in their order, as (name,
    formula given): a label starting with "fu", "ox" or "na" starts a reactant and names
    it with the label after it; a label of one or two characters starting with a capital
    letter is an element of its formula (with its count after it)."""
    out: list[tuple[str, bool]] = []
    for key, dataset in datasets(lines):
        if key != "reac":
            continue
        toks = tokens(dataset_text(dataset))
        named = False  # the latest reactant has a name: its formula's elements count for it
        i = 0
        while i < len(toks):
            text, is_number = toks[i]
            if is_number:
                i += 1
            elif text[:2] in ("na", "ox", "fu"):
                named = i + 1 < len(toks) and not toks[i + 1][1]
                if named:
                    out.append((toks[i + 1][0], False))
                i += 2
            elif named and len(text) <= 2 and "A" <= text[0] <= "Z":
                out[-1] = (out[-1][0], True)
                i += 2
            else:  # an amount, a temperature, an energy, a density (with its number), or no property
                i += 2 if i + 1 < len(toks) and toks[i + 1][1] else 1
    return out
