// The elastic elements of the pedals, each as its force (N) and stored energy (J = N·m; compressions in mm, so
// energies are N·mm / 1000) as functions of its compression. Every law here is conservative: the energy is
// the exact integral of the force, which is what lets the solver's foot work balance the stored energy.

// A coil spring that is pressed solid (coil bind) after `solidMm` of compression; from there it is as stiff
// as the steel of its coils and the seats, BIND_RATE.
export const BIND_RATE_N_PER_MM = 2000;

export function springForce(spring, compressionMm) {
  const c = Math.max(0, compressionMm);
  if (c <= spring.solidMm) return spring.rate * c;
  return spring.rate * spring.solidMm + BIND_RATE_N_PER_MM * (c - spring.solidMm);
}

export function springEnergyJ(spring, compressionMm) {
  const c = Math.max(0, compressionMm);
  if (c <= spring.solidMm) return (spring.rate * c * c) / 2000;
  const beyond = c - spring.solidMm;
  const solidForce = spring.rate * spring.solidMm;
  return (solidForce * spring.solidMm / 2 + solidForce * beyond + (BIND_RATE_N_PER_MM * beyond * beyond) / 2) / 1000;
}

// The compression of one spring under a force (the inverse of springForce for forces of at least 0).
export function springCompressionAt(spring, forceN) {
  const solidForce = spring.rate * spring.solidMm;
  if (forceN <= solidForce) return Math.max(0, forceN) / spring.rate;
  return spring.solidMm + (forceN - solidForce) / BIND_RATE_N_PER_MM;
}

export const springSolidForce = (spring) => spring.rate * spring.solidMm;

// Two springs on one guide, one behind the other: both carry the same force and their compressions add. The
// force for a total compression lies on a piecewise-linear law whose corners are the forces at which each
// spring goes solid.
export function springPair(springs) {
  const compressionAt = (forceN) => springs.reduce((sum, spring) => sum + springCompressionAt(spring, forceN), 0);
  const cornerForces = [0, ...springs.map(springSolidForce).sort((a, b) => a - b)];
  const corners = cornerForces.map((force) => ({ force, compression: compressionAt(force) }));
  const last = corners[corners.length - 1];
  const bindCompliance = springs.length / BIND_RATE_N_PER_MM;
  return {
    springs,
    compressionAt,
    force(compressionMm) {
      const c = Math.max(0, compressionMm);
      for (let i = 1; i < corners.length; i += 1) {
        if (c <= corners[i].compression) {
          const a = corners[i - 1];
          const b = corners[i];
          return a.force + ((b.force - a.force) * (c - a.compression)) / (b.compression - a.compression);
        }
      }
      return last.force + (c - last.compression) / bindCompliance;
    },
    // N/mm at a force: the springs' compliances add.
    stiffness(forceN) {
      let compliance = 0;
      for (const spring of springs) compliance += forceN < springSolidForce(spring) ? 1 / spring.rate : 1 / BIND_RATE_N_PER_MM;
      return 1 / compliance;
    },
    energyJ(forceN) {
      return springs.reduce((sum, spring) => sum + springEnergyJ(spring, springCompressionAt(spring, forceN)), 0);
    },
  };
}

// A polyurethane pad: progressive, F = k1·d + k3·d³ once it is touched (d > 0).
export function padForce(pad, depthMm) {
  if (depthMm <= 0) return 0;
  return pad.k1 * depthMm + pad.k3 * depthMm ** 3;
}

export function padStiffness(pad, depthMm) {
  if (depthMm <= 0) return 0;
  return pad.k1 + 3 * pad.k3 * depthMm ** 2;
}

export function padEnergyJ(pad, depthMm) {
  if (depthMm <= 0) return 0;
  return ((pad.k1 * depthMm ** 2) / 2 + (pad.k3 * depthMm ** 4) / 4) / 1000;
}

// A stiff linear contact (a spacer stack once it bottoms out, with the compliance of what holds it).
export const contactForce = (rate, depthMm) => (depthMm > 0 ? rate * depthMm : 0);
export const contactEnergyJ = (rate, depthMm) => (depthMm > 0 ? (rate * depthMm * depthMm) / 2000 : 0);
