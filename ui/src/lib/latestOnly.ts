// Several requests of one kind may be in flight (a second scan before the first answers); only the answer
// to the newest may reach the screen, whatever order the answers come back in.
export interface LatestOnly {
  // Starts a request; the returned check stays true until a newer request starts or invalidate() is called.
  begin(): () => boolean;
  // Drops every request in flight, for instance when the view that would show the answers goes away.
  invalidate(): void;
}

export function latestOnly(): LatestOnly {
  let generation = 0;
  return {
    begin() {
      const mine = ++generation;
      return () => mine === generation;
    },
    invalidate() {
      generation += 1;
    },
  };
}
