// A small router: routes are a method and a path pattern under the base path, tried in the order they were
// added. A pattern is a text whose segments may be ":name" (one segment) or a final "*" (the rest, kept in
// params.rest). Handlers receive (request, response, params) and may be async.

export class Router {
  constructor(basePath) {
    this.basePath = basePath;
    this.routes = [];
  }

  add(method, pattern, handler) {
    this.routes.push({ methods: [].concat(method), segments: pattern.split('/').filter(Boolean), handler });
    return this;
  }

  get(pattern, handler) {
    return this.add(['GET', 'HEAD'], pattern, handler);
  }

  // The route for this request, or null. A path outside the base path, or one that is not valid
  // percent-encoding, matches nothing.
  match(method, rawPath) {
    const parts = this.partsOf(rawPath);
    if (!parts) return null;
    for (const route of this.routes) {
      if (!route.methods.includes(method)) continue;
      const params = matchSegments(route.segments, parts);
      if (params) return { handler: route.handler, params };
    }
    return null;
  }

  // Every method some route answers on this path (for CORS preflights), in the order the routes were added.
  methodsFor(rawPath) {
    const parts = this.partsOf(rawPath);
    if (!parts) return [];
    const methods = new Set();
    for (const route of this.routes) {
      if (matchSegments(route.segments, parts)) route.methods.forEach((method) => methods.add(method));
    }
    return [...methods];
  }

  partsOf(rawPath) {
    if (rawPath !== this.basePath && !rawPath.startsWith(this.basePath + '/')) return null;
    try {
      return rawPath.slice(this.basePath.length).split('/').filter(Boolean).map(decodeURIComponent);
    } catch {
      return null;
    }
  }
}

function matchSegments(segments, parts) {
  const params = {};
  for (let i = 0; i < segments.length; i += 1) {
    const segment = segments[i];
    if (segment === '*' && i === segments.length - 1) {
      params.rest = parts.slice(i);
      return params;
    }
    if (i >= parts.length) return null;
    if (segment.startsWith(':')) params[segment.slice(1)] = parts[i];
    else if (segment !== parts[i]) return null;
  }
  return segments.length === parts.length ? params : null;
}
