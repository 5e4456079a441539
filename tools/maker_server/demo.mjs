// The demo data set: every service that has demo data writes it into a fresh data folder once the server
// knows its own address. A service's `seedDemo(dataDir, context)` may answer `{ catalogueApps: [...] }`,
// configurator releases that the signed firmware list, written last, then carries.
import { services } from './services/index.mjs';

export async function seedDemoData(dataDir, baseUrl) {
  const seeders = services.filter((service) => typeof service.seedDemo === 'function');
  const ordered = [...seeders.filter((s) => !s.seedDemoLast), ...seeders.filter((s) => s.seedDemoLast)];
  const catalogueApps = [];
  for (const service of ordered) {
    const answer = await service.seedDemo(dataDir, { baseUrl, catalogueApps: [...catalogueApps] });
    if (Array.isArray(answer?.catalogueApps)) catalogueApps.push(...answer.catalogueApps);
  }
}
