// A question to the host asked once per run: the answer is kept, a failure is not (the next caller asks
// again).
export function askOnce<T>(ask: () => Promise<T>): { get: () => Promise<T>; forget: () => void } {
  let asked: Promise<T> | null = null;
  return {
    get() {
      if (asked) return asked;
      const asking = ask();
      asked = asking;
      asking.catch(() => {
        if (asked === asking) asked = null;
      });
      return asking;
    },
    forget() {
      asked = null;
    },
  };
}
