// The mechanism model of the maker server: a quasi-static model of the three pedals that answers the
// configurator's Mechanical Setup page and brake force conversion. Node only, no dependencies.
//
// PHYSICS
// Each pedal is a mechanism of one degree of freedom, the travel δ (degrees the arm has turned from its rest
// stop toward the front). At each δ the linkage is closed exactly (circle intersections), every elastic
// element gets its compression from the geometry, and the foot force follows from the balance of moments on
// the arm, written as virtual work: F_foot · faceHeight · dδ = Σ F_element · d(compression). The lever
// d(compression)/dδ is taken from the exact geometry by central difference. Every element is conservative,
// so the foot's work over the travel equals the energy stored in the springs, pads, spacers and load cell.
// The foot force is the force square to the arm at `faceHeight` from the pivot, the component that moves
// the pedal: the face and overall tilts change how the foot and the rig meet the pedal, not that force.
//   brake     arm → tie-rod (`rod`) → bell-crank (`BJ` from its pivot to the tie-rod pin) → spring cartridge
//             → load cell. In the cartridge: the two main springs one behind the other (`springs`: "HS" red +
//             blue, "HH" red + red, "SS" blue + blue) preloaded by a collar (`preload` N, within what the
//             collar and this rest pose allow), the pad-gap stage (`ptd`: a progressive pad that touches after
//             8 mm of plunger stroke), travel-limiting spacers (`spacerMm`: a stiff stack that bottoms out
//             after 24 - spacerMm mm of stroke), the plunger's own stop at 30 mm, and the load cell, a very
//             stiff spring in series with all of them that reads the cartridge's whole force. The travel ends
//             at `endStop`, or earlier where the plunger or the linkage stops it. Without the tie-rod
//             (`tieRodFitted` false) the cartridge is pinned to the arm directly.
//   clutch    arm → tie-rod (`rod`) → rocker, whose over-centre spring (`spring`, `preload`, in the rocker
//             hole `profile` names) pushes from an anchor the bite adjuster (`adj`) moves: its push grows and
//             then loses its lever, which makes the bite point's force peak. A return spring on the arm keeps
//             the pedal coming back.
//   throttle  one spring between a block on the arm (`adj` moves it up the arm) and the base (`preload`).
// The geometry, spring rates and limits of each pedal are written at the top of brake.mjs, clutch.mjs and
// throttle.mjs. Units: millimetres, degrees, newtons (N) for spring forces, kilogram-force (kgf, 9.80665 N)
// for foot and load-cell forces.
//
// COORDINATES OF THE DRAWING
// A side view in SVG user units of 1 mm: origin at the pedal arm's pivot, +x toward the front of the car
// (the driver sits at -x and pushes toward +x), +y down; the whole pedal turned by `overallTilt` (positive
// raises its front). Each part is drawn by the interface as its own artwork in its own local frame (mm,
// local +y is the side to the right of local +x as seen in the drawing) and placed by a transform: six
// numbers [a, b, c, d, e, f], drawn as "matrix(a b c d e f)", mapping local (x, y) to (a·x + c·y + e,
// b·x + d·y + f). Springs, the tie-rod, the pad and the spacers are stretched along their local +x to their
// current length (the matrix's first column is then longer than 1). The local frame of every part (its
// origin, its +x and where its pins sit) is in "meta" under pedals.{pedal}.drawing.parts. A part that is
// not fitted (the brake's tie-rod and bell-crank without the tie-rod, its pad without `ptd`, its spacers at
// 0 mm) is left out of the transforms. Suggested drawing order, back to front: base, endStop, adjuster,
// springs and cartridge (loadCell, spacers, padGap, spring2, spring1, plunger), returnSpring, bellCrank,
// tieRod, arm, face.
//
// DOCUMENTS (members in this order; numbers are JSON numbers)
// GET /meta → the configurator description
//   modelVersion   text, the model's version ("vkt-mech-1.0")
//   pacing         { minSolveIntervalMs: number } the least time between the starts of two solves
//   pedals         { brake, clutch, throttle }, each:
//     defaults     the pedal's configuration (below)
//     sliders      by field name, in the page's order: { label, hint, min, max, step, unit, warnBelow? }
//                  brake: maxFoot, preload, rod, BJ, endStop, faceHeight, faceTilt, overallTilt
//                  clutch: adj, rod, preload, endStop, faceHeight, faceTilt, overallTilt
//                  throttle: adj, preload, endStop, faceHeight, faceTilt, overallTilt
//     options      by field name: { label, hint, values: [{ value, label }] }; a boolean option has the
//                  values true and false. brake: springs, ptd, tieRodFitted; clutch: spring, profile;
//                  throttle: none ({})
//     presets      [{ id, label, config }] starting points, each a whole configuration
//     tuneActions  [{ id, label }] brake: firmer, softer; clutch: biteUp, biteDown; throttle: lighter,
//                  heavier
//     tuneHint     text
//     chart        { xMaxDeg, yTicksKgf: [numbers] }
//     tunePhases   [text] the phases a tune action may carry (clutch: "adjuster", "tieRod"; others none)
//     drawing      { viewBox: [x, y, width, height], parts: { part: text }, springColours? } the drawing's
//                  frame and each part's local frame, for the artwork
// Configurations (all fields always present in answers; in requests a missing field takes its default):
//   brake     maxFoot kgf, preload N, rod mm, BJ mm, endStop °, faceHeight mm, faceTilt °, overallTilt °
//             (numbers), springs ("HS" | "HH" | "SS"), ptd (boolean), tieRodFitted (boolean), spacerMm
//             (number, 0 to 24: the spacer stack's length)
//   clutch    adj mm, rod mm, preload N, endStop °, faceHeight mm, faceTilt °, overallTilt °, spring ("red" |
//             "blue"), profile ("road" | "race")
//   throttle  adj mm, preload N, endStop °, faceHeight mm, faceTilt °, overallTilt °
//
// POST /{pedal}/solve with { config, edit?, frames?: "single", travelDeg? } → the solve answer
//   edit: { type: "set", field, value } (any field of the configuration) or { type: "tune", action,
//   phase? }; frames "single" asks for the one frame at travelDeg (0 to chart.xMaxDeg, clamped to the
//   pedal's limit); the rest of the answer is the same as for a full solve.
//   config         the configuration after the edit, as the pedal can be built (the brake's preload is kept
//                  within what the collar can set with this rest pose; editResult says so)
//   modelVersion   text
//   validGeometry  boolean: false when the pedal can't be built or used as set
//   reason         text, only when validGeometry is false
//   frames         full solve: the sweep from 0 to travel.limitDeg every 0.25° plus the travels where the
//                  pad gap closes and the spacers bottom out, ordered by travelDeg; single: [the one frame];
//                  [] when validGeometry is false. Each frame:
//     travelDeg, footKgf, springForceN (the main springs' force; the clutch's over-centre spring),
//     compressionMm (the main springs' compression from free: the brake's pair together),
//     loadCellKgf (brake only: the sensor's force), clearanceMm (brake and clutch: the narrowest gap between
//     the tie-rod or the spring cartridge and the bell-crank's hub; null for the brake without its tie-rod),
//     flags {
//       validGeometry      the linkage works well here (off its dead centres)
//       clearanceSafe      the tie-rod and the cartridge clear the bell-crank's hub (clearanceMm ≥ 0.5)
//       atMechanicalLimit  the pedal stands at its end-stop (or the brake's plunger at its stop)
//       springSafe         every main spring below 85 % of its coil-bind force
//       loadCellSafe       the load cell within its 600 kgf rating (always true without a load cell)
//       springOverload     a main spring pressed solid (for the brake, the blue spring of a pair binds first)
//     } (the brake's travel status reads them in the order: not validGeometry, not clearanceSafe,
//       atMechanicalLimit, springOverload, not loadCellSafe),
//     render { part: transform } the parts that move; single frames have them, and so do all frames of a
//       full solve
//   staticRender   { part: transform } the parts that do not move with the travel: base, endStop, and the
//                  clutch's adjuster
//   travel         { limitDeg, footRadiusMm (= faceHeight: mm at the foot per radian), sliderGradient: the
//                  travel slider's zones [{ fromDeg, toDeg, zone: "safe" | "danger" | "beyond" }] from 0 to
//                  chart.xMaxDeg ("danger" where a frame's flags are not all fine, "beyond" past limitDeg) }
//   chart          { safePath, dangerPath, allPath } SVG path data of the foot force over the sweep in the
//                  chart's coordinates (x = 58 + travel / xMaxDeg × 542, y = 470 - kgf / last y tick × 448,
//                  the force held between 0 and the last tick); "" when there is nothing to draw. A segment
//                  is danger when either of its frames is.
//   summary        null when validGeometry is false; else
//     brake: { minPreloadN, minMeasuredPreloadN (1 mm of build tolerance below), maxPreloadN, ptdEndDeg
//             (where the pad gap closes, possibly past limitDeg; null without the stage or when it never
//             closes), spacerFirm ({ travelDeg, footKgf } where fitted spacers bottom out, travelDeg 0 when
//             they already do at rest; null without spacers or when they don't within the travel),
//             spacerOptions ([{ lengthMm, piecesMm: [mm, largest first], footKgf }] every stack the kit of
//             1, 2, 3, 5 and 8 mm pieces makes that bottoms out within the travel, by length, with its
//             fewest pieces and the foot force at which it firms up), clearanceGapMm (the narrowest
//             clearanceMm of the sweep; null without the tie-rod), restFootKgf, restLoadCellKgf }
//     clutch: { peak: { footKgf, travelDeg } (the highest foot force, the bite point), tieRodCollision
//             (boolean: some frame is not clearanceSafe), restFootKgf }
//     throttle: { restFootKgf, endFootKgf }
//   sliderReach    by slider field: { min, max } the part of the slider that works with the other settings
//                  as they are: the brake's rod and BJ, the clutch's rod and adj and the throttle's adj where
//                  the linkage works, endStop up to where the linkage or plunger stops the pedal anyway, the
//                  brake's preload what the collar can set; other sliders their whole range. A linkage
//                  slider for which no value works is left out.
//   editResult     null without an edit; else { message (text or null), changed (the configuration differs
//                  from the one sent), nextPhase (text or null: the phase to send with the next clutch bite
//                  action) }. The clutch's biteUp moves the force peak about 1° toward the rest, biteDown
//                  deeper: phase "adjuster" (or none) moves the bite adjuster; when it can't go far enough,
//                  or with phase "tieRod", the tie-rod changes length and the adjuster goes back near its
//                  middle. nextPhase is "tieRod" once the adjuster has less than 2 mm left that way.
//
// POST /brake/correction with { config } → the brake correction
//   modelVersion, tableId (8 hex digits, the same for the same build and model), config (as solved),
//   loadCellKgf { start (= rest.loadCellKgf), step }, footKgf [101 numbers, strictly increasing: the foot
//   force at load-cell force start + i × step], reach { loadCellMaxKgf, footMaxKgf } (at the end-stop, or
//   where the foot force reaches 199 kgf first), suggestedRange { zeroFootKgf (where the pad gap closes,
//   else 0.5 above the rest foot force), fullFootKgf (maxFoot, or footMaxKgf when the setup tops out
//   lower) }, rest { loadCellKgf (the preload on the sensor), footKgf (the foot force that just lifts the arm
//   off its rest stop) }.
//   A brake setup that can't be built or doesn't rise answers 422 with code "INVALID_GEOMETRY".
//
// Refusals: { error: { code, message, field? } }: 400 "INVALID_REQUEST" for a body that is not a JSON
// object or has a member of the wrong type or out of range (field names it, e.g. "config.BJ",
// "edit.value", "travelDeg"), 400 "UNKNOWN_PEDAL" for a pedal other than brake, clutch and throttle, 413 for
// a body over 64 KiB.
import { correctionDocument } from './correction.mjs';
import { metaDocument } from './meta.mjs';
import { pedalNamed, readSolveRequest } from './request.mjs';
import { solveDocument } from './solve.mjs';

export { RequestError } from './request.mjs';
export { MODEL_VERSION } from './solve.mjs';

export const meta = () => metaDocument();

export function solve(pedalName, body) {
  const pedal = pedalNamed(pedalName);
  return solveDocument(pedal, readSolveRequest(pedal, body));
}

export const correction = (body) => correctionDocument(body);

// Solves each pedal once, so that the first request a user makes does not wait for the compiler.
export function warmUp() {
  const { pedals } = meta();
  for (const [name, description] of Object.entries(pedals)) {
    solve(name, { config: description.defaults });
    solve(name, { config: description.defaults, frames: 'single', travelDeg: 5 });
  }
  correction({ config: pedals.brake.defaults });
}
