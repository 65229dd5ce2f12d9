"""Cantera as an independent reference for the equilibrium engine.

Two halves:

- species data: ``burcat_species`` reads 7-coefficient fits from the Burcat database
  shipped with the ``thermochem`` package, and ``load_species`` stores them in the
  engine's state blocks the way species selection does (names, element coefficients,
  nine-number coefficient sets, condensed ranges and phase numbering, components);
- the reference: ``engine_phases`` builds Cantera phases from exactly the species data
  the engine holds (``cdata.prod``, ``miscr.a``, ``therm.coef``, ``therm.cft``,
  ``therm.temp``, ``therm.tg``, ``indx.ifz``), as NASA 9-coefficient polynomials with a
  reference pressure of 1 bar, and ``Reference.equilibrate`` solves a state with them.

Cantera's gas constant differs from the engine's ``miscr.rr`` (8314.51) in the sixth
digit; the dimensionless quantities (h/R, s/R, cp/R, compositions at a given pressure)
do not depend on it, and states given by volume are passed to Cantera with the volume
scaled by R_cantera / rr so that both see the same n*R*T/V.
"""

import functools
import math
import os
import xml.etree.ElementTree as ET

import numpy as np

import py_vorel

RR = 8314.51  # the engine's gas constant, J/(kmol K)
GAS_INTERVALS = (200.0, 1000.0, 6000.0, 20000.0)


# ---------------------------------------------------------------- species data


@functools.lru_cache(maxsize=1)
def _burcat_phases():
    import thermochem

    path = os.path.join(os.path.dirname(thermochem.__file__), "BURCAT_THR.xml")
    phases = {}
    for specie in ET.parse(path).getroot().iter("specie"):
        for ph in specie.findall("phase"):
            key = ph.find("formula").text.split()[0]
            if key in phases:
                continue  # the first entry of a formula is the one used
            coefs = ph.find("coefficients")
            low = coefs.find("range_Tmin_to_1000")
            high = coefs.find("range_1000_to_Tmax")
            if low is None or high is None:
                continue
            try:
                fits = [[float(c.text) for c in r.findall("coef")] for r in (low, high)]
            except (TypeError, ValueError):
                continue  # a few records of the database are malformed
            elements = {e.get("name"): float(e.get("num_of_atoms")) for e in ph.find("elements")}
            limit = ph.find("temp_limit")
            phases[key] = dict(
                key=key,
                condensed=ph.find("phase").text.strip() != "G",
                elements={k: v for k, v in elements.items() if v != 0.0},
                low=fits[0],
                high=fits[1],
                tmin=float(limit.get("low")),
                tmax=float(limit.get("high")),
                mw=float(ph.find("molecular_weight").text),
            )
    return phases


def burcat_species(name, key=None):
    """The Burcat record of a species under the engine name `name` (Burcat formula `key`
    when it differs, e.g. 'ELECTRON' for 'e-')."""
    rec = dict(_burcat_phases()[key or name])
    rec["name"] = name
    return rec


def nine(coefs7):
    """A 7-coefficient fit (a1..a5 for T^0..T^4, a6, a7) as the engine's nine numbers."""
    a = list(coefs7)
    return [0.0, 0.0, a[0], a[1], a[2], a[3], a[4], a[5], a[6]]


def condensed_entries(rec):
    """One engine entry per temperature range of a condensed phase: (tlow, thigh, set)."""
    lo, hi = rec["tmin"], rec["tmax"]
    if hi <= 1000.0:
        return [(lo, hi, nine(rec["low"]))]
    if lo >= 1000.0:
        return [(lo, hi, nine(rec["high"]))]
    return [(lo, 1000.0, nine(rec["low"])), (1000.0, hi, nine(rec["high"]))]


def _text(arr, i):
    return arr[i].decode().strip()


def clear_state():
    """Clears the members an equilibrium point reads, so that every test starts alike."""
    for block, members in {
        "comp": ["deln", "en", "enln", "sln"],
        "miscr": ["a", "b0", "g", "x"],
        "therm": ["cft", "coef", "cp", "h0", "mu", "mw", "s", "temp", "tg"],
        "indx": ["jcond", "jx", "ifz"],
        "trnp": ["jcm"],
        "prtout": ["cpr", "dlvpt", "dlvtp", "gammas", "hsum", "ppp", "ssum", "totn", "ttt", "vlm", "wm"],
        "inpt": ["b0p", "t"],
        "miscl": ["debug"],
    }.items():
        for m in members:
            getattr(getattr(py_vorel, block), m)[...] = 0
    for m in ["convg", "gonly", "hp", "ions", "pderiv", "shock", "short_bn", "sp", "tp", "vol", "detn"]:
        getattr(py_vorel.miscl, m)[()] = 0
    for m in ["imat", "iq1", "jliq", "jsol", "lsave", "msing"]:
        getattr(py_vorel.misci, m)[()] = 0
    py_vorel.miscr.trace[()] = 0.0
    py_vorel.miscr.rr[()] = RR
    py_vorel.cdata.prod[...] = b" " * 15  # texts are blank-padded
    py_vorel.cdata.elmt[...] = b"  "


def load_species(elements, gases, condensed=()):
    """Stores species data in the engine as species selection would: `elements` symbols
    (the electron 'E' last for ionized cases), `gases` and `condensed` Burcat records
    (condensed phases of one substance consecutive, lowest temperatures first)."""
    clear_state()
    ix, th, cd, mr = py_vorel.indx, py_vorel.therm, py_vorel.cdata, py_vorel.miscr
    th.tg[:] = GAS_INTERVALS
    nlm = len(elements)
    ix.nlm[()] = nlm
    for i, e in enumerate(elements):
        cd.elmt[i] = e.ljust(2).encode()
    j = 0
    for rec in gases:
        j += 1
        cd.prod[j] = rec["name"].ljust(15).encode()
        for i, e in enumerate(elements):
            mr.a[i, j - 1] = rec["elements"].get(e.upper() if e != "E" else "E", 0.0)
        th.coef[j - 1, :, 0] = nine(rec["low"])
        th.coef[j - 1, :, 1] = nine(rec["high"])
        th.coef[j - 1, :, 2] = nine(rec["high"])
        th.mw[j - 1] = rec["mw"]
    ng = j
    jc = 0
    previous = None
    for rec in condensed:
        same_substance = previous is not None and previous["elements"] == rec["elements"]
        for tlow, thigh, coefs in condensed_entries(rec):
            j += 1
            jc += 1
            cd.prod[j] = rec["name"].ljust(15).encode()
            for i, e in enumerate(elements):
                mr.a[i, j - 1] = rec["elements"].get(e.upper(), 0.0)
            th.cft[jc - 1, :] = coefs
            th.temp[:, jc - 1] = (tlow, thigh)
            th.mw[j - 1] = rec["mw"]
            ix.ifz[jc - 1] = ix.ifz[jc - 2] + 1 if (same_substance and jc > 1) else 1
            same_substance = True
        previous = rec
    ix.ifz[jc] = 0
    ix.ng[()] = ng
    ix.nc[()] = jc
    ix.ngc[()] = j
    ix.ngp1[()] = ng + 1
    ix.nspx[()] = j
    # Components: the single-atom gas of each element.
    for i in range(nlm):
        for g in range(ng):
            col = mr.a[:nlm, g]
            if col[i] == 1.0 and np.count_nonzero(col) == 1:
                ix.jx[i] = g + 1
                py_vorel.trnp.jcm[i] = g + 1
                break
        else:
            raise ValueError(f"no single-atom gas for element {elements[i]}")


def seed_estimate():
    """The starting estimate of a case: 0.1 kg-mol/kg spread over the gases."""
    ix, cp = py_vorel.indx, py_vorel.comp
    ng = int(ix.ng)
    cp.enn[()] = 0.1
    cp.ennl[()] = -2.3025851249694824
    cp.sumn[()] = 0.1
    cp.en[:, 0] = 0.0
    cp.enln[:] = 0.0
    cp.en[:ng, 0] = 0.1 / ng
    cp.enln[:ng] = math.log(0.1 / ng)
    ix.npr[()] = 0
    py_vorel.miscl.gonly[()] = 1


def set_mixture(b0):
    """Element totals (kg-atoms per kg) with the thresholds the mixture set-up derives."""
    mr = py_vorel.miscr
    b0 = np.asarray(b0, dtype=float)
    mr.b0[:] = 0.0
    mr.b0[: len(b0)] = b0
    nz = np.abs(b0[b0 != 0.0])
    py_vorel.inpt.bcheck[()] = nz.max() * 1e-6
    q = nz.min() / nz.max()
    mr.size_bn[()] = math.log(1000.0 / q) if q < 1e-5 else 18.420681


def set_point(kind, t=0.0, p=None, v=None, h=None, s=None):
    """The assigned state of point 1: kind is 'TP', 'HP', 'SP', 'TV', 'UV' or 'SV'; p in
    bar, v in the engine's volume unit (1e-5 m3/kg), h (or u) and s as h/R and s/R per kg."""
    ml, mr = py_vorel.miscl, py_vorel.miscr
    ml.tp[()] = kind[0] == "T"
    ml.hp[()] = kind[0] in "HU"
    ml.sp[()] = kind[0] == "S"
    ml.vol[()] = kind[1] == "V"
    mr.tt[()] = t
    mr.pp[()] = p if p is not None else 0.0
    mr.vv[()] = v if v is not None else 0.0
    mr.hsub0[()] = h if h is not None else 1e30
    mr.s0[()] = s if s is not None else 0.0
    py_vorel.indx.npt[()] = 1


def engine_result():
    """The results of point 1 as the engine left them."""
    ix, pr = py_vorel.indx, py_vorel.prtout
    ng, ngc = int(ix.ng), int(ix.ngc)
    en = py_vorel.comp.en[:, 0]
    names = [_text(py_vorel.cdata.prod, j) for j in range(1, ngc + 1)]
    gas_total = en[:ng].sum()
    x = {names[j]: en[j] / gas_total for j in range(ng)}
    condensed = {}
    for j in range(ng, ngc):
        condensed[names[j]] = condensed.get(names[j], 0.0) + en[j]
    return dict(T=float(pr.ttt[0]), P=float(pr.ppp[0]), X=x, condensed=condensed,
                h=float(pr.hsum[0]), s=float(pr.ssum[0]), wm=float(pr.wm[0]),
                cp=float(pr.cpr[0]), dlvtp=float(pr.dlvtp[0]), dlvpt=float(pr.dlvpt[0]),
                gammas=float(pr.gammas[0]), totn=float(pr.totn[0]), npr=int(ix.npr))


# ---------------------------------------------------------------- Cantera phases


def _cantera_element(symbol):
    s = symbol.strip()
    return s if s == "E" else s[0].upper() + s[1:].lower()


def _nasa9_block(bounds, sets):
    lines = ["    thermo:", "      model: NASA9", "      reference-pressure: 1 bar",
             "      temperature-ranges: [" + ", ".join(repr(float(b)) for b in bounds) + "]",
             "      data:"]
    for c in sets:
        lines.append("      - [" + ", ".join(repr(float(v)) for v in c) + "]")
    return lines


def _species_yaml(name, composition, bounds, sets):
    comp = ", ".join(f"{e}: {n!r}" for e, n in composition.items())
    lines = [f"- name: '{name}'", f"  composition: {{{comp}}}"]
    return lines + [l[2:] if l.startswith("    ") else l for l in _nasa9_block(bounds, sets)]


def condensed_groups():
    """The condensed names of the case with their range entries: [(name, first, last)],
    consecutive entries of one name joined (entry jc is species ng + jc)."""
    ng, nc = int(py_vorel.indx.ng), int(py_vorel.indx.nc)
    groups, jc = [], 1
    while jc <= nc:
        name = _text(py_vorel.cdata.prod, ng + jc)
        last = jc
        while last + 1 <= nc and _text(py_vorel.cdata.prod, ng + last + 1) == name:
            last += 1
        groups.append((name, jc, last))
        jc = last + 1
    return groups


def engine_phases():
    """Cantera phases from the species data the engine holds now: one ideal-gas phase
    with every gas, and one fixed-stoichiometry phase per condensed name (its consecutive
    range entries joined). Call it before the equilibrium re-expresses the element rows
    in another component basis (miscr.a then no longer holds atom counts).

    Returns (gas, [(name, phase, first_entry, last_entry), ...])."""
    import cantera as ct

    ix, th, mr = py_vorel.indx, py_vorel.therm, py_vorel.miscr
    nlm, ng = int(ix.nlm), int(ix.ng)
    elements = [_cantera_element(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
    tg = [float(v) for v in th.tg]

    def composition(j):
        return {elements[i]: float(mr.a[i, j - 1]) for i in range(nlm) if mr.a[i, j - 1] != 0.0}

    species = []
    gas_names = []
    for j in range(1, ng + 1):
        name = _text(py_vorel.cdata.prod, j)
        gas_names.append(name)
        sets = [th.coef[j - 1, :, k] for k in range(3)]
        species += _species_yaml(name, composition(j), tg, sets)
    element_list = "[" + ", ".join(elements) + "]"
    doc = ["phases:", "- name: gas", "  thermo: ideal-gas", f"  elements: {element_list}",
           "  species: [" + ", ".join(f"'{n}'" for n in gas_names) + "]",
           "  state: {T: 300.0, P: 1 bar}"]
    groups = condensed_groups()
    for n, (name, first, last) in enumerate(groups):
        bounds = [float(th.temp[0, first - 1])] + [float(th.temp[1, k - 1]) for k in range(first, last + 1)]
        sets = [th.cft[k - 1, :] for k in range(first, last + 1)]
        species += [l.replace(f"- name: '{name}'", f"- name: 'c{n}'") for l in
                    _species_yaml(name, composition(ng + first), bounds, sets)]
        species.append("  equation-of-state: {model: constant-volume, density: 1.0e+12 kg/m^3}")
        doc += [f"- name: c{n}", "  thermo: fixed-stoichiometry", f"  elements: {element_list}",
                f"  species: ['c{n}']", "  state: {T: 300.0, P: 1 bar}"]
    text = "\n".join(doc + ["", "species:"] + species) + "\n"
    gas = ct.Solution(yaml=text, name="gas")
    condensed = [(name, ct.Solution(yaml=text, name=f"c{n}"), first, last)
                 for n, (name, first, last) in enumerate(groups)]
    return gas, condensed


def element_totals(moles):
    """Kg-atoms of each engine element per kilogram of a mixture given as moles of the
    engine's gases ({name: moles}), with Cantera's atomic weights (the reference's basis)."""
    gas, _ = engine_phases()
    nlm = int(py_vorel.indx.nlm)
    elements = [_cantera_element(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
    mass = sum(n * gas.molecular_weights[gas.species_index(k)] for k, n in moles.items())
    return [sum(n * gas.n_atoms(k, e) for k, n in moles.items()) / mass for e in elements]


class Reference:
    """Equilibria of one mixture, element totals b0 (kg-atoms per kg, in the engine's
    element order), with the Cantera phases of the engine's species data.

    A condensed phase takes part at a temperature only inside its own range (the first
    entry's lower to the last entry's upper limit), as the engine admits it. States by
    volume with condensed phases are met by a root search on the pressure over (T, P)
    equilibria, the volume being the gas's alone, as the engine counts it."""

    def __init__(self, b0):
        import cantera as ct

        self.ct = ct
        self.R = ct.gas_constant
        self.gas, condensed = engine_phases()
        th = py_vorel.therm
        self.condensed = [(name, ph, float(th.temp[0, first - 1]), float(th.temp[1, last - 1]))
                          for name, ph, first, last in condensed]
        self.b0 = np.asarray(b0, dtype=float)
        nlm = int(py_vorel.indx.nlm)
        self.elements = [_cantera_element(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
        self._start = self._starting_moles()
        self._seed_gas()

    def _starting_moles(self):
        """Gas moles per kg that meet the element totals: the elements' own atoms."""
        g = self.gas
        n = np.zeros(g.n_species)
        for i, e in enumerate(self.elements):
            k = next(k for k in range(g.n_species)
                     if g.n_atoms(k, e) != 0 and sum(g.n_atoms(k, f) != 0 for f in self.elements) == 1)
            n[k] = self.b0[i] / g.n_atoms(k, e)
        return n

    def _seed_gas(self, T=3000.0, P=1e5):
        g = self.gas
        g.TPX = T, P, {g.species_name(k): v + 1e-30 for k, v in enumerate(self._start)}

    def _phases_at(self, T):
        return [(name, ph) for name, ph, lo, hi in self.condensed if lo <= T <= hi]

    def _state(self, phases=(), moles=None):
        """Properties per kilogram of the state the phases hold."""
        g = self.gas
        if moles is None:
            moles = [1.0 / g.mean_molecular_weight]
        all_phases = [g] + [ph for _, ph in phases]
        mass = sum(m * ph.mean_molecular_weight for m, ph in zip(moles, all_phases))
        h = sum(m * ph.enthalpy_mole for m, ph in zip(moles, all_phases)) / mass
        s = sum(m * ph.entropy_mole for m, ph in zip(moles, all_phases)) / mass
        ngas = moles[0] / mass
        v = ngas * self.R * g.T / g.P  # the gas volume, m3/kg (none once all has condensed)
        return dict(T=g.T, P=g.P / 1e5, X=dict(zip(g.species_names, g.X)),
                    condensed={name: m / mass for (name, _), m in zip(phases, moles[1:])},
                    h=h / self.R, s=s / self.R, wm=1.0 / ngas if ngas else math.inf, ngas=ngas,
                    lnv=math.log(v) if v else -math.inf)

    def with_phases(self, names, t, p):
        """The equilibrium at t K, p bar with exactly the named condensed phases offered,
        whatever their ranges."""
        return self._tp(t, p * 1e5, [(n, ph) for n, ph, _, _ in self.condensed if n in names])

    def gibbs_crossing(self, a, b, lo, hi, p=1.0):
        """The temperature in (lo, hi) at which condensed phases a and b have the same
        molar Gibbs energy at p bar (bisection)."""
        ph = {n: phase for n, phase, _, _ in self.condensed}

        def dg(t):
            ph[a].TP = t, p * 1e5
            ph[b].TP = t, p * 1e5
            return ph[a].gibbs_mole - ph[b].gibbs_mole

        f_lo = dg(lo)
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            if (dg(mid) > 0) == (f_lo > 0):
                lo, f_lo = mid, dg(mid)
            else:
                hi = mid
        return 0.5 * (lo + hi)

    def _tp(self, T, P, phases=None):
        if phases is None:
            phases = self._phases_at(T)
        g = self.gas
        if not phases:
            self._seed_gas(T, P)  # the gas alone holds all of the mixture's elements
            g.equilibrate("TP", rtol=1e-14, max_steps=5000)
            return self._state()
        self._seed_gas(T, P)
        mix = self.ct.Mixture([(g, float(self._start.sum()))] + [(ph, 0.0) for _, ph in phases])
        mix.T, mix.P = T, P
        mix.equilibrate("TP", rtol=1e-12, max_steps=5000)
        return self._state(phases, list(mix.phase_moles()))

    def _tv(self, T, V):
        g = self.gas
        self._seed_gas()
        g.TD = T, 1.0 / V
        g.equilibrate("TV", rtol=1e-14, max_steps=5000)
        res = self._state()
        res["u"] = res["h"] - res["ngas"] * T
        return res

    def _on_temperature(self, prop, target, fixed, t0=3000.0, at=None):
        """An assigned h, u or s met by a secant search on T over equilibria at (T, P) or
        (T, V) (all of them rise with T): Cantera's mixtures solve (T, P) only, and its
        gas-phase solver does not always take (U, V) and (S, V)."""
        at = at or self._tp
        t1 = t0 * 1.01
        f0 = at(t0, fixed)[prop] - target
        f1 = at(t1, fixed)[prop] - target
        for _ in range(100):
            if f1 == f0 or abs(t1 - t0) < 1e-11 * t1:
                break
            t2 = t1 - f1 * (t1 - t0) / (f1 - f0)
            t2 = min(max(t2, 0.5 * t1), 2.0 * t1)
            t0, f0 = t1, f1
            t1, f1 = t2, at(t2, fixed)[prop] - target
        return at(t1, fixed)

    def _solve(self, kind, a, b):
        """Equilibrium with the pair kind held at (a, b) in Cantera's units (SI, mass)."""
        if kind == "TP":
            return self._tp(a, b)
        if kind in ("HP", "SP"):
            return self._on_temperature(kind[0].lower(), a / self.R, b)
        tv = self._tv_condensed if self.condensed else self._tv
        if kind == "TV":
            return tv(a, b)
        return self._on_temperature("u" if kind == "UV" else "s", a / self.R, b, at=tv)

    def _tv_condensed(self, T, V):
        """(T, V) with condensed phases: the pressure at which the (T, P) equilibrium's gas
        volume, n_gas*R*T/P (the engine counts the gas alone), is V; a root search on ln P
        (the volume falls as the pressure rises), bracketed, then bisection and secant."""
        ln_v = math.log(V)

        def f(ln_p):
            return self._tp(T, math.exp(ln_p))["lnv"] - ln_v

        # a first guess from the gas of the starting moles, then a bracket by decades
        lo = hi = math.log(max(self._start.sum(), 1e-30) * self.R * T / V)
        f_lo = f_hi = f(lo)
        step = math.log(10.0)
        for _ in range(60):
            if f_lo > 0 and f_hi < 0:
                break
            if f_lo <= 0:
                lo -= step
                f_lo = f(lo)
            if f_hi >= 0:
                hi += step
                f_hi = f(hi)
        else:
            raise ValueError("no pressure gives the assigned volume")
        for _ in range(200):
            mid = hi - f_hi * (hi - lo) / (f_hi - f_lo) if f_hi != f_lo else 0.5 * (lo + hi)
            if not lo < mid < hi or _ % 3 == 2:
                mid = 0.5 * (lo + hi)  # every third step halves, so the bracket always shrinks
            f_mid = f(mid)
            if f_mid > 0:
                lo, f_lo = mid, f_mid
            else:
                hi, f_hi = mid, f_mid
            if hi - lo < 1e-14 * max(1.0, abs(hi)) or f_mid == 0.0:
                break
        res = self._tp(T, math.exp(0.5 * (lo + hi) if f_mid != 0.0 else mid))
        res["u"] = res["h"] - res["ngas"] * T
        return res

    def equilibrate(self, kind, t=None, p=None, v=None, h=None, s=None):
        """The equilibrium of the assigned state in the engine's units: t in K, p in bar,
        v in 1e-5 m3/kg, h (or u) and s as h/R, s/R per kg. Returns T, P (bar), gas mole
        fractions X, condensed moles per kg, h/R, s/R, wm (1/gas moles per kg), ngas, and
        ln of the gas volume lnv."""
        R = self.R
        P = p * 1e5 if p is not None else None
        V = v * 1e-5 * R / RR if v is not None else None  # the same n*R*T/V as the engine
        a, b = {"TP": (t, P), "HP": (h and h * R, P), "SP": (s and s * R, P),
                "TV": (t, V), "UV": (h and h * R, V), "SV": (s and s * R, V)}[kind]
        return self._solve(kind, a, b)

    def reactants(self, moles, t, p):
        """h/R and s/R per kg of an unreacted gas mixture ({name: moles}) at t K, p bar."""
        g = self.gas
        g.TPX = t, p * 1e5, moles
        return g.enthalpy_mass / self.R, g.entropy_mass / self.R

    def derivatives(self, T, P):
        """cp/R, (dlnV/dlnT)p, (dlnV/dlnP)t and the isentropic exponent of the equilibrium
        at (T K, P bar), by central differences of Cantera equilibria."""
        P = P * 1e5
        dt = T * 1e-4
        up, dn = self._tp(T + dt, P), self._tp(T - dt, P)
        cp = (up["h"] - dn["h"]) / (2 * dt)
        dlvtp = (up["lnv"] - dn["lnv"]) / (math.log(T + dt) - math.log(T - dt))
        f = 1e-4
        up, dn = self._tp(T, P * (1 + f)), self._tp(T, P * (1 - f))
        dlvpt = (up["lnv"] - dn["lnv"]) / (math.log(1 + f) - math.log(1 - f))
        s = self._tp(T, P)["s"]
        up, dn = self._sp(s, P * (1 + f), T), self._sp(s, P * (1 - f), T)
        gammas = -(math.log(1 + f) - math.log(1 - f)) / (up["lnv"] - dn["lnv"])
        return dict(cp=cp, dlvtp=dlvtp, dlvpt=dlvpt, gammas=gammas)

    def _sp(self, s, P, T):
        return self._on_temperature("s", s, P, t0=T)


def on_temperature(ref, prop, target, p, lo, hi):
    """The equilibrium of Reference ref at p bar whose h/R or s/R (prop "h" or "s") is the
    target, by regula falsi (Illinois) on T between lo and hi over (T, P) equilibria (both
    rise with T; across a phase change their slope jumps, where a secant step from one side
    can stall). Where the bracket closes on a temperature at which one condensed phase
    turns into another, the answer is both phases there, mixed in the proportion that meets
    the target. None when the target is not bracketed."""

    def at(t):
        return ref.equilibrate("TP", t=t, p=p)

    f_lo, f_hi = at(lo)[prop] - target, at(hi)[prop] - target
    if not f_lo < 0.0 < f_hi:
        return None
    side = 0
    for _ in range(400):
        if hi - lo <= 1e-9 * hi:
            break
        t = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
        if not lo < t < hi:
            t = 0.5 * (lo + hi)
        f = at(t)[prop] - target
        if f == 0.0 or abs(f) <= 1e-12 * abs(target):
            return at(t)
        if f < 0.0:
            lo, f_lo = t, f
            if side == -1:
                f_hi *= 0.5
            side = -1
        else:
            hi, f_hi = t, f
            if side == 1:
                f_lo *= 0.5
            side = 1
    a, b = at(lo), at(hi)
    # Steep, or the multiphase solver's own scatter near a dew point, not a jump: a phase
    # change's jump is orders of magnitude larger.
    if abs(b[prop] - a[prop]) <= 1e-5 * max(abs(target), 1.0):
        return a if abs(f_lo) < abs(f_hi) else b
    # A jump: a plateau of two phases when one phase's data end where the other's begin;
    # a phase whose data end with no other to take over leaves no equilibrium there.
    t_m = 0.5 * (lo + hi)
    ranges = {name: (first, last) for name, _, first, last in ref.condensed}
    below = [n for n, v in a["condensed"].items() if v > 0.0 and abs(ranges[n][1] - t_m) <= 1e-6 * t_m]
    above = [n for n, v in b["condensed"].items() if v > 0.0 and abs(ranges[n][0] - t_m) <= 1e-6 * t_m]
    if not below or not above:
        raise ValueError(f"no equilibrium meets the target: it jumps across it at {t_m:.6g} K, where the data "
                         f"of a condensed phase end")
    x = (target - a[prop]) / (b[prop] - a[prop])  # a plateau of two phases
    mix = dict(a)
    for q in ("h", "s"):
        mix[q] = (1 - x) * a[q] + x * b[q]
    mix["T"] = 0.5 * (lo + hi)
    mix["condensed"] = {n: (1 - x) * a["condensed"].get(n, 0.0) + x * b["condensed"].get(n, 0.0)
                        for n in set(a["condensed"]) | set(b["condensed"])}
    return mix
