// The one list of the state blocks: the sixteen blocks in their order, each with its
// members in storage order. The blocks' storage and declarations (state/blocks.h,
// blocks.cpp), the module's views of them and the fuzz harness's copies are all made from
// it; blocks.cpp checks at compile time that each member list covers its whole block.
//
// VOREL_STATE_BLOCKS(X) calls X(Type, block) for each block; VOREL_MEMBERS_<block>(M, b)
// calls M(b, member) for each member of the block.
#pragma once

#define VOREL_STATE_BLOCKS(X) \
  X(KioComm, kio_comm) \
  X(KioInp, kio_inp) \
  X(Comp, comp) \
  X(Indx, indx) \
  X(Inpt, inpt) \
  X(Misci, misci) \
  X(Miscl, miscl) \
  X(Miscr, miscr) \
  X(Cdata, cdata) \
  X(Prtout, prtout) \
  X(Reactn, reactn) \
  X(Therm, therm) \
  X(Rockt, rockt) \
  X(Shocks, shocks) \
  X(Trnp, trnp) \
  X(Trpts, trpts)

#define VOREL_MEMBERS_kio_comm(M, b) \
  M(b, makeio) M(b, read_d) M(b, nlinesset) M(b, nline)

#define VOREL_MEMBERS_kio_inp(M, b) \
  M(b, inplines)

#define VOREL_MEMBERS_comp(M, b) \
  M(b, deln) M(b, en) M(b, enln) M(b, enn) M(b, ennl) M(b, enlsav) M(b, ensave) \
  M(b, sln) M(b, sumn)

#define VOREL_MEMBERS_indx(M, b) \
  M(b, ip) M(b, iplt) M(b, it) M(b, jcond) M(b, jx) M(b, nc) M(b, ng) M(b, ngp1) \
  M(b, nlm) M(b, nplt) M(b, nof) M(b, nomit) M(b, nonly) M(b, np) M(b, npr) M(b, npt) \
  M(b, ngc) M(b, nsert) M(b, nspr) M(b, nspx) M(b, nt) M(b, nfla) M(b, ifz)

#define VOREL_MEMBERS_inpt(M, b) \
  M(b, am) M(b, b0p) M(b, cpmix) M(b, hpp) M(b, vmin) M(b, vpls) M(b, wmix) M(b, wp) \
  M(b, atmwt) M(b, bcheck) M(b, oxf) M(b, p) M(b, rh) M(b, t) M(b, v) M(b, valnce)

#define VOREL_MEMBERS_misci(M, b) \
  M(b, imat) M(b, iq1) M(b, isv) M(b, jliq) M(b, jsol) M(b, lsave) M(b, msing)

#define VOREL_MEMBERS_miscl(M, b) \
  M(b, convg) M(b, debug) M(b, detdbg) M(b, detn) M(b, eql) M(b, gonly) M(b, hp) \
  M(b, ions) M(b, massf) M(b, moles) M(b, newr) M(b, pderiv) M(b, shock) M(b, short_bn) \
  M(b, siunit) M(b, sp) M(b, tp) M(b, trnspt) M(b, vol)

#define VOREL_MEMBERS_miscr(M, b) \
  M(b, a) M(b, atwt) M(b, avgdr) M(b, boltz) M(b, b0) M(b, eqrat) M(b, g) M(b, hsub0) \
  M(b, oxfl) M(b, pi) M(b, pp) M(b, r) M(b, rr) M(b, size_bn) M(b, s0) M(b, tln) \
  M(b, tm) M(b, trace) M(b, tt) M(b, viscns) M(b, vv) M(b, x)

#define VOREL_MEMBERS_cdata(M, b) \
  M(b, case_bn) M(b, elmt) M(b, energy) M(b, fmt) M(b, fox) M(b, omit) M(b, pltvar) \
  M(b, prod) M(b, ratom) M(b, rname) M(b, symbol) M(b, thdate) M(b, pfile)

#define VOREL_MEMBERS_prtout(M, b) \
  M(b, cpr) M(b, dlvpt) M(b, dlvtp) M(b, gammas) M(b, hsum) M(b, ppp) M(b, ssum) \
  M(b, totn) M(b, ttt) M(b, vlm) M(b, wm) M(b, pltout)

#define VOREL_MEMBERS_reactn(M, b) \
  M(b, dens) M(b, enth) M(b, pecwt) M(b, rmw) M(b, rnum) M(b, rtemp) M(b, jray) \
  M(b, nreac)

#define VOREL_MEMBERS_therm(M, b) \
  M(b, cft) M(b, coef) M(b, cp) M(b, cpsum) M(b, h0) M(b, mu) M(b, mw) M(b, s) \
  M(b, temp) M(b, tg)

#define VOREL_MEMBERS_rockt(M, b) \
  M(b, acat) M(b, aeat) M(b, app) M(b, awt) M(b, cstr) M(b, ma) M(b, pcp) M(b, sonvel) \
  M(b, spim) M(b, subar) M(b, supar) M(b, vmoc) M(b, vaci) M(b, tcest) M(b, area) \
  M(b, iopt) M(b, debugf) M(b, fac) M(b, froz) M(b, isup) M(b, nfz) M(b, npp) \
  M(b, nsub) M(b, nsup) M(b, page1) M(b, rkt)

#define VOREL_MEMBERS_shocks(M, b) \
  M(b, u1) M(b, mach1) M(b, a1) M(b, gamma1) M(b, incdeq) M(b, incdfz) M(b, refleq) \
  M(b, reflfz) M(b, shkdbg) M(b, nsk)

#define VOREL_MEMBERS_trnp(M, b) \
  M(b, cprr) M(b, con) M(b, eta) M(b, wmol) M(b, xs) M(b, stc) M(b, ind) M(b, jcm) \
  M(b, nm) M(b, nr) M(b, ntape)

#define VOREL_MEMBERS_trpts(M, b) \
  M(b, coneql) M(b, confro) M(b, cpeql) M(b, cpfro) M(b, preql) M(b, prfro) M(b, vis)
