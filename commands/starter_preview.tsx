// The picture of a starter, 240 × 128, in the starter's colour. Until the
// starter pictures are drawn, every starter shows the same sketch of a few
// boxes and a connector.
export interface StarterPreviewProps {
  id: string;
  colour: string;
}

export function StarterPreview({ id, colour }: StarterPreviewProps) {
  return (
    <svg class="starter-preview" data-starter={id} width="240" height="128" viewBox="0 0 240 128" fill="none" stroke={colour} stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">
      <rect x="28" y="40" width="56" height="40" rx="6" />
      <rect x="156" y="24" width="56" height="32" rx="6" />
      <rect x="156" y="76" width="56" height="32" rx="6" />
      <path d="M84 60h36M120 60c12 0 18-20 36-20M120 60c12 0 18 32 36 32" />
    </svg>
  );
}
