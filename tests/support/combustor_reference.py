"""The finite-area combustor from Cantera, on exactly the species data the engine loaded
for the case it has just run (the rocket reference's phases, support.rocket_reference),
as an independent reference for the combustor of `rocket`.

What the reference does, in its own way (none of the engine's estimates, corrections or
tolerances):

- the injector is the equilibrium at the reactants' enthalpy h0 and the injector
  pressure Pinj, the gas at rest (every (h, P) equilibrium here is the (T, P)
  equilibrium whose enthalpy is h, its temperature found by regula falsi);
- the combustor end (area Ac) is the state that balances mass, momentum and energy with
  the injector across the combustor (the Rayleigh line): G = rho u, Pinj = P + rho u**2,
  h0 = h + u**2/2, in equilibrium; its stagnation state (h0 and its entropy) has the
  pressure Pinf of the equivalent infinite-area chamber;
- from the combustor end the flow is isentropic to the throat At, where it is sonic
  (the rocket reference's throat on the isentrope of the stagnation state), so that
  Ac/At = (rho u)_throat / G;
- given Ac/At, or the mass flux G itself, the one unknown is Pinf: the combustor end is
  the subsonic point of the isentrope at the area ratio Ac/At, and Pinf is the root of
  its momentum balance P + rho u**2 - Pinj, found by bracketed regula falsi on ln Pinf.

The exits follow as in the rocket reference from the stagnation state at Pinf; their
pressure ratios are given as Pinj/P.
"""

import math

from .rocket_reference import RocketReference, regula_falsi


class CombustorReference(RocketReference):
    def equilibrium_hp(self, h, P, T0=3500.0):
        # The equilibrium at (h, P) as the (T, P) equilibrium of that enthalpy: Cantera's
        # own HP solver fails now and then at single pressures of the search.
        return self._on_temperature("h", h, P, T0)

    def _stagnation(self, pinf):
        return self.equilibrium_hp(self.h0, pinf)

    def _end_state(self, pinf, eps=None, flux=None):
        """The stagnation state at pinf, its throat, the throat's mass flux and the
        subsonic point at Ac/At = eps (or at the mass flux `flux`)."""
        chamber = self._stagnation(pinf)
        s = chamber.s
        along = lambda P, T0: self.equilibrium_sp(s, P, T0)
        throat = self._throat(chamber, along, pinf)
        flux_t = throat.rho * self.velocity(chamber, throat)
        if eps is None:
            eps = flux_t / flux
        end = self._at_area(chamber, along, throat, flux_t, eps, subsonic=True)
        return chamber, throat, flux_t, eps, end

    def momentum_mismatch(self, pinj, pinf, eps=None, flux=None):
        chamber, _, _, _, end = self._end_state(pinf, eps, flux)
        u = self.velocity(chamber, end)
        return (end.P * 1e5 + end.rho * u * u) / (pinj * 1e5) - 1.0

    def solve(self, pinj, acat=None, flux=None, pressure_ratios=(), subsonic=(), supersonic=()):
        """The combustor of injector pressure pinj (bar), for a contraction ratio acat or a
        mass flux (kg/(s m2)); then the exits: Pinj/P ratios, later subsonic and the
        supersonic area ratios. Returns a dict: pinf, pinj_pinf, acat, end (P in bar,
        mach), cstar, and the columns throat and exits (T, P, isp, ivac, aeat)."""
        f = lambda lnp: self.momentum_mismatch(pinj, math.exp(lnp), acat, flux)
        hi = math.log(pinj)
        lo = math.log(0.75 * pinj)
        while f(lo) > 0:
            lo -= 0.1
        pinf = math.exp(regula_falsi(f, lo, hi, tol=1e-11))
        chamber, throat, flux_t, eps, end = self._end_state(pinf, acat, flux)
        u_end = self.velocity(chamber, end)
        s = chamber.s
        along = lambda P, T0: self.equilibrium_sp(s, P, T0)
        sound = math.sqrt(self.sound_speed_squared(along, end))
        # Mass, momentum and energy across the combustor, checked on the solution.
        momentum = (end.P * 1e5 + end.rho * u_end ** 2) / (pinj * 1e5) - 1.0
        assert abs(momentum) < 1e-9, momentum
        injector = self.equilibrium_hp(self.h0, pinj)
        columns = self.run(pinf, [r * pinf / pinj for r in pressure_ratios], tuple(subsonic), tuple(supersonic))
        return dict(pinf=pinf, pinj_pinf=pinj / pinf, acat=eps, injector=injector,
                    end=dict(P=end.P, T=end.T, mach=u_end / sound, isp=u_end, flux=end.rho * u_end),
                    throat_flux=flux_t, cstar=pinf * 1e5 / flux_t, columns=columns[1:])
