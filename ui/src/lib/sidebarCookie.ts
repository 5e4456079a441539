export const SIDEBAR_COOKIE = 'sidebar_state';
const WEEK_SECONDS = 604800;

export function readSidebarExpanded(cookie: string = document.cookie): boolean {
  const entry = cookie
    .split(';')
    .map((part) => part.trim())
    .find((part) => part.startsWith(`${SIDEBAR_COOKIE}=`));
  return entry === undefined ? true : entry.slice(SIDEBAR_COOKIE.length + 1) !== 'false';
}

export function writeSidebarExpanded(expanded: boolean): void {
  document.cookie = `${SIDEBAR_COOKIE}=${expanded}; path=/; max-age=${WEEK_SECONDS}`;
}
