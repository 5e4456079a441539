// Loaded on the first visit of "/dashboard/beta" only.
export default function BetaPage() {
  return (
    <div className="mx-auto max-w-6xl p-5">
      <h1 className="text-2xl">Mechanical Setup</h1>
    </div>
  );
}
