// The services the maker server offers, in the order their routes are tried. A new service is one module
// exporting `name` and `register(router, context)`, added to this list before `files`.
import * as firmware from './firmware.mjs';
import * as files from './files.mjs';

export const services = [firmware, files];
