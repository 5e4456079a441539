export function TravelPage() {
  return (
    <div className="mx-auto max-w-6xl space-y-1 p-5">
      <h1 className="text-2xl">Travel Analyzer (Beta)</h1>
      <p className="text-sm text-muted-foreground">Correlate non-linear brake force against linear physical travel distance.</p>
    </div>
  );
}
